// The other program of the lock tests on POSIX: a child process.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/locks_testing.h"

namespace warden {

struct LockHolder::Host {
  pid_t pid = -1;
};

LockHolder::LockHolder(const std::string& lock, bool keep_remaking) : host_(new Host) {
  int ready[2];
  EXPECT_EQ(pipe(ready), 0);
  host_->pid = fork();
  if (host_->pid == 0) {
    close(ready[0]);
    int fd = open(lock.c_str(), O_WRONLY | O_CREAT, 0666);
    if (fd >= 0) close(fd);
    // Sent after the first create, so the constructor's read holds the test back until then.
    if (write(ready[1], "r", 1) != 1) _exit(1);
    while (true) {
      if (!keep_remaking) {
        pause();
        continue;
      }
      // Without O_EXCL an existing file is no error, so the loop just restores the lock whenever
      // it is deleted.
      fd = open(lock.c_str(), O_WRONLY | O_CREAT, 0666);
      if (fd >= 0) close(fd);
    }
  }
  // With this copy closed, a child that dies before writing ends the read with 0 instead of
  // blocking it.
  close(ready[1]);
  char c;
  EXPECT_EQ(read(ready[0], &c, 1), 1);
  close(ready[0]);
}

LockHolder::~LockHolder() {
  kill(host_->pid, SIGKILL);
  waitpid(host_->pid, nullptr, 0);
}

}  // namespace warden
