/*
 * Writes a buffer by dropping from its front what each write took, until nothing is left or a
 * write fails for good.
 */
#include "host/write_all.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace warden {

int WriteAll(int fd, std::string_view bytes) {
  int saved_errno = errno;
  int error = 0;
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd out{fd, POLLOUT, 0};
      // The result is ignored: after at most a second the next write shows how the descriptor
      // stands.
      poll(&out, 1, 1000);
      continue;
    }
    if (n <= 0) {
      // A descriptor that takes nothing would be tried forever.
      error = n < 0 ? errno : EIO;
      break;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  errno = saved_errno;
  return error;
}

}  // namespace warden
