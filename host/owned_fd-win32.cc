/*
 * Closes through the C run time, which numbered the descriptor.
 */
#include "host/owned_fd.h"

#include <io.h>

namespace warden {

void OwnedFd::Close() {
  if (fd_ >= 0) _close(fd_);
  fd_ = -1;
}

}  // namespace warden
