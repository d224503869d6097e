// A handle of the file system seam that closes itself: moved, never
// copied, closed when it goes, so that no path out of a function leaves a
// file or a directory open.
#ifndef STATWARDEN_FILES_OWNED_HANDLE_H_
#define STATWARDEN_FILES_OWNED_HANDLE_H_

#include <utility>

#include "files/file_system.h"

namespace warden {

class OwnedHandle {
 public:
  OwnedHandle() = default;
  // Empty, for a call of fs to open into (Receive).
  explicit OwnedHandle(FileSystem& fs) : fs_(&fs) {}
  ~OwnedHandle() { Reset(); }
  OwnedHandle(OwnedHandle&& other) noexcept
      : fs_(other.fs_), handle_(std::exchange(other.handle_, -1)) {}
  OwnedHandle& operator=(OwnedHandle&& other) noexcept {
    if (this != &other) {
      Reset();
      fs_ = other.fs_;
      handle_ = std::exchange(other.handle_, -1);
    }
    return *this;
  }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;

  int get() const { return handle_; }
  bool is_open() const { return handle_ >= 0; }

  // Where a call of the seam puts the handle it opens (the seam writes it
  // only when the call succeeds); one held before is closed first.
  int* Receive() {
    Reset();
    return &handle_;
  }

  // Closes it now and gives the error of the close (0 when nothing was
  // open): for a write whose close must be checked.
  int Close() {
    int err = handle_ >= 0 && fs_ ? fs_->Close(handle_) : 0;
    handle_ = -1;
    return err;
  }
  // Closes it, unchecked.
  void Reset() { Close(); }

 private:
  FileSystem* fs_ = nullptr;
  int handle_ = -1;
};

}  // namespace warden

#endif
