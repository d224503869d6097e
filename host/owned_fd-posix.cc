/*
 * Closes a held descriptor and marks it gone, so repeating does nothing.
 */
#include "host/owned_fd.h"

#include <unistd.h>

namespace warden {

void OwnedFd::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

}  // namespace warden
