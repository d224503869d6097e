// A file descriptor that closes itself: the terminal a console opened for
// itself, closed once the console is done with it.
#ifndef STATWARDEN_HOST_OWNED_FD_H_
#define STATWARDEN_HOST_OWNED_FD_H_

#include <utility>

namespace warden {

class OwnedFd {
 public:
  OwnedFd() = default;
  explicit OwnedFd(int fd) : fd_(fd) {}
  ~OwnedFd() { Close(); }
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  OwnedFd(OwnedFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  OwnedFd& operator=(OwnedFd&& other) noexcept {
    if (this != &other) {
      Close();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

 private:
  void Close();  // a host form: owned_fd-posix.cc, owned_fd-win32.cc

  int fd_ = -1;
};

}  // namespace warden

#endif
