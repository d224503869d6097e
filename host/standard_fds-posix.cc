#include "host/standard_fds.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace warden {

const char kNullDevice[] = "/dev/null";

bool OpenStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open gives the lowest free number, which is this one: the ones
    // below it are open by now.
    int null = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (null != fd) {
      if (null >= 0) close(null);
      return false;
    }
  }
  return true;
}

}  // namespace warden
