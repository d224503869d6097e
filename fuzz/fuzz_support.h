// What the fuzz targets share beyond the tests' helpers: a hard invariant
// check that libFuzzer sees as a crash, one scratch directory per process on
// a fast file system, and an in-memory platform at a fixed date.
#ifndef STATWARDEN_FUZZ_FUZZ_SUPPORT_H_
#define STATWARDEN_FUZZ_FUZZ_SUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "files/files.h"
#include "host/clock.h"
#include "platform/platform.h"
#include "tests/memory_console.h"
#include "tests/test_support.h"

// An invariant that failed is a finding: say which and abort, so that the
// fuzzer keeps the input and the replay test fails.
#define FUZZ_CHECK(cond, ...)                                                   \
  do {                                                                          \
    if (!(cond)) ::warden::fuzz::Fail(__FILE__, __LINE__, #cond __VA_OPT__(, ) __VA_ARGS__); \
  } while (0)

namespace warden::fuzz {

[[noreturn]] void Fail(const char* file, int line, const char* cond, const std::string& note = {});

// The bytes as an escaped one-line text, for failure notes.
std::string Show(std::string_view bytes);

// One directory for this process, made on first use (in /dev/shm when it is
// there: the settings save syncs to disk) and removed at exit. Ends in "/".
const std::string& ScratchPath();
// Empties the scratch directory, so every input starts from nothing.
void CleanScratch();

// Writes a file, and fails the input when it cannot.
void WriteBytes(const std::string& path, std::string_view bytes);

// A console that remembers whether a text written through Write (where
// CR, LF, BS and BEL act) held any control byte: data bytes must go
// through WriteGlyphs.
class WatchedConsole : public MemoryConsole {
 public:
  void Write(std::string_view bytes) override;
  bool control_written() const { return control_written_; }
  const std::string& first_control_text() const { return first_control_text_; }

 private:
  bool control_written_ = false;
  std::string first_control_text_;
};

// The program's world, on the watched console.
using FuzzPlatform = BasicTestPlatform<WatchedConsole>;

// Reads little-endian numbers from the front of the input, zero when it
// runs out.
class InputReader {
 public:
  InputReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  int16_t Int16() {
    uint16_t lo = Byte();
    uint16_t hi = Byte();
    return static_cast<int16_t>(lo | (hi << 8));
  }
  std::string_view Take(size_t n) {
    if (n > size_ - pos_) n = size_ - pos_;
    std::string_view bytes(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n;
    return bytes;
  }
  std::string_view Rest() { return Take(size_ - pos_); }
  size_t left() const { return size_ - pos_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

}  // namespace warden::fuzz

#endif
