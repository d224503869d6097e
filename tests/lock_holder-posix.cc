// The other program of the lock tests on POSIX: a child process.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/locks_testing.h"

namespace warden {

struct LockHolder::Host {
  pid_t pid = -1;
  int let_go = -1;  // a byte written here: remove the lock and end
};

LockHolder::LockHolder(const std::string& lock, bool keep_remaking, bool as_ours)
    : host_(new Host) {
  int ready[2], let_go[2];
  EXPECT_EQ(pipe(ready), 0);
  EXPECT_EQ(pipe(let_go), 0);
  host_->pid = fork();
  if (host_->pid == 0) {
    close(ready[0]);
    close(let_go[1]);
    int fd;
    if (as_ours) {
      // As our programs make a lock: one exclusive create, then the OS
      // lock on that descriptor, held till the file is removed.
      prctl(PR_SET_NAME, "ward-cfg");
      fd = open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
      if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) _exit(1);
    } else {
      fd = open(lock.c_str(), O_WRONLY | O_CREAT, 0666);
      if (fd >= 0) close(fd);
    }
    if (write(ready[1], "r", 1) != 1) _exit(1);
    char c;
    if (as_ours) {
      if (read(let_go[0], &c, 1) == 1) unlink(lock.c_str());
      _exit(0);
    }
    while (true) {
      if (!keep_remaking) {
        pause();
        continue;
      }
      fd = open(lock.c_str(), O_WRONLY | O_CREAT, 0666);
      if (fd >= 0) close(fd);
    }
  }
  close(ready[1]);
  close(let_go[0]);
  host_->let_go = let_go[1];
  char c;
  EXPECT_EQ(read(ready[0], &c, 1), 1);
  close(ready[0]);
}

long LockHolder::pid() const { return host_->pid; }

void LockHolder::LetGo() {
  if (host_->pid < 0) return;
  EXPECT_EQ(write(host_->let_go, "g", 1), 1);
  waitpid(host_->pid, nullptr, 0);
  host_->pid = -1;
}

void LockHolder::Die() {
  if (host_->pid < 0) return;
  kill(host_->pid, SIGKILL);
  waitpid(host_->pid, nullptr, 0);
  host_->pid = -1;
}

LockHolder::~LockHolder() {
  Die();
  close(host_->let_go);
}

}  // namespace warden
