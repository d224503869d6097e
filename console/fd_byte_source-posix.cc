// Bytes from a descriptor on POSIX: poll for the wait, so that a signal
// (SIGINT as Ctrl-Break, SIGWINCH) breaks it off.
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "console/key_decoder.h"

namespace warden {

int FdByteSource::Read(int timeout_ms) {
  if (next_ < length_) return buffer_[next_++];
  if (ended_) return kEnd;
  while (true) {
    pollfd waiting{fd_, POLLIN, 0};
    int ready = poll(&waiting, 1, timeout_ms);
    if (ready < 0) {
      if (errno != EINTR) break;
      if (on_signal_ && on_signal_()) return kInterrupted;
      continue;
    }
    if (ready == 0) return kTimedOut;
    ssize_t n = ::read(fd_, buffer_, sizeof buffer_);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    length_ = static_cast<int>(n);
    next_ = 1;
    return buffer_[0];
  }
  ended_ = true;  // end of file, a hung-up terminal, a closed descriptor
  return kEnd;
}

}  // namespace warden
