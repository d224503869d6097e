/*
 * Lowers the soft file size limit of the whole process and restores it on destruction, so nested
 * objects must end in reverse order.
 */
#include <signal.h>
#include <sys/resource.h>

#include "tests/file_size_limit.h"

namespace warden {

FileSizeLimit::FileSizeLimit(uint64_t max_bytes) {
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  old_current_ = old.rlim_cur;
  old_maximum_ = old.rlim_max;
  // By default SIGXFSZ ends the process; ignored, it lets the write fail with EFBIG.
  old_handler_ = signal(SIGXFSZ, SIG_IGN);
  rlimit limit = old;
  limit.rlim_cur = max_bytes;
  setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
  rlimit old{};
  old.rlim_cur = old_current_;
  old.rlim_max = old_maximum_;
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, old_handler_);
}

bool FileSizeLimit::Available() { return true; }

}  // namespace warden
