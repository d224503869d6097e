// What a failed file operation was, for its report: each job of the DOS
// file layer fills one, and Files keeps the latest with its pending code.
#ifndef STATWARDEN_FILES_FILE_FAILURE_H_
#define STATWARDEN_FILES_FILE_FAILURE_H_

#include <string>

namespace warden {

// Its DOS code (0: nothing failed), the operation ("open", "create",
// "read", "write", ...), the name it was given and the host's errno (0
// when the failure is the run time's own, such as a short record).
struct FileFailure {
  int code = 0;
  const char* operation = "";
  std::string path;
  int err = 0;
  const char* reason = nullptr;  // said instead of the errno's text when set
  // What an open of the file wanted of it (kReadRight, kWriteRight), for
  // the report of a permission failure; 0 for anything else.
  int rights = 0;
};

constexpr int kReadRight = 4;
constexpr int kWriteRight = 2;

}  // namespace warden

#endif
