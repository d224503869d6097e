// A full disk for the tests: on POSIX the file size limit of the process.
// Windows has no such limit; there the tests of a full disk are skipped.
#ifndef STATWARDEN_TESTS_FILE_SIZE_LIMIT_H_
#define STATWARDEN_TESTS_FILE_SIZE_LIMIT_H_

#include <cstdint>

namespace warden {

// Writes past max_bytes fail (EFBIG) for its lifetime, as on a full disk,
// for root too, whom permission bits do not stop.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(uint64_t max_bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  // False where the host has no such limit: nothing is limited then.
  static bool Available();

 private:
  uint64_t old_current_ = 0, old_maximum_ = 0;
  void (*old_handler_)(int) = nullptr;
};

}  // namespace warden

#endif
