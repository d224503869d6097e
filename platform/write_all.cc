/*
 * Calls write(2) on what remains of the buffer until nothing is left or an error ends the loop.
 */
#include "platform/write_all.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace warden {

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd out{fd, POLLOUT, 0};
      // The result is not needed: ready, timed out after a second or interrupted, the next write
      // decides.
      poll(&out, 1, 1000);
      continue;
    }
    if (n < 0) return false;
    if (n == 0) {
      errno = EIO;  // a descriptor that takes nothing would be tried forever
      return false;
    }
    // If 4 of 10 bytes went out, the next write starts at the fifth.
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace warden
