#include "host/write_all.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace warden {
namespace {

// More than a pipe holds, so the writer has to wait for the reader.
std::string Pattern() {
  std::string bytes(1 << 20, '\0');
  // i * 7 alone repeats every 256 bytes. Adding i / 251 shifts it, so offset 0 holds 0 but offset
  // 256 holds 1, and a lost or repeated block shows.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  return bytes;
}

struct Pipe {
  Pipe() { EXPECT_EQ(pipe(fds), 0); }
  ~Pipe() {
    for (int fd : fds)
      if (fd >= 0) close(fd);
  }
  void CloseReader() {
    close(fds[0]);
    fds[0] = -1;
  }
  // True once the pipe is full, so that its writer has to wait; false
  // when it never fills in a minute.
  bool UntilFull() const {
    int capacity = fcntl(fds[0], F_GETPIPE_SZ);
    for (int i = 0; i < 600000; ++i) {
      int held = 0;
      if (ioctl(fds[0], FIONREAD, &held) == 0 && held >= capacity) return true;
      std::this_thread::sleep_for(std::chrono::microseconds(100));  // between two looks
    }
    return false;
  }
  // Everything until the writer closes its end, read by a thread that
  // starts once the pipe is full.
  std::thread Drain(std::string* got) {
    return std::thread([this, got] {
      EXPECT_TRUE(UntilFull()) << "the writer never filled the pipe";
      char buffer[4096];
      ssize_t n;
      while ((n = read(fds[0], buffer, sizeof buffer)) > 0) got->append(buffer, n);
    });
  }
  void CloseWriter() {
    close(fds[1]);
    fds[1] = -1;
  }
  int fds[2] = {-1, -1};
};

TEST(WriteAll, EveryByteArrivesInOrderThroughAFullPipe) {
  for (bool non_blocking : {false, true}) {
    Pipe p;
    if (non_blocking) fcntl(p.fds[1], F_SETFL, fcntl(p.fds[1], F_GETFL) | O_NONBLOCK);
    std::string got;
    std::thread reader = p.Drain(&got);
    std::string bytes = Pattern();
    EXPECT_EQ(WriteAll(p.fds[1], bytes), 0) << non_blocking;
    p.CloseWriter();
    reader.join();
    EXPECT_TRUE(got == bytes) << "non-blocking " << non_blocking << ": " << got.size() << " bytes";
  }
}

std::atomic<int> signals_taken{0};
void Count(int) { ++signals_taken; }

TEST(WriteAll, ASignalDuringTheWriteLosesNothing) {
  struct sigaction interrupting = {};
  struct sigaction old = {};
  interrupting.sa_handler = Count;  // no SA_RESTART: write(2) returns EINTR
  sigemptyset(&interrupting.sa_mask);
  ASSERT_EQ(sigaction(SIGUSR1, &interrupting, &old), 0);
  signals_taken = 0;
  Pipe p;
  std::string got;
  pthread_t writer = pthread_self();
  // Each signal comes while the pipe is full, so the writer waits in its
  // write; the next once the writer has taken the one before. The reader
  // starts after the last.
  std::thread interrupter([&] {
    for (int i = 0; i < 20; ++i) {
      if (!p.UntilFull()) break;
      pthread_kill(writer, SIGUSR1);
      for (int look = 0; look < 600000 && signals_taken <= i; ++look)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    char buffer[4096];
    ssize_t n;
    while ((n = read(p.fds[0], buffer, sizeof buffer)) > 0) got.append(buffer, n);
  });
  std::string bytes = Pattern();
  EXPECT_EQ(WriteAll(p.fds[1], bytes), 0);
  p.CloseWriter();
  interrupter.join();
  sigaction(SIGUSR1, &old, nullptr);
  EXPECT_EQ(signals_taken, 20);
  EXPECT_TRUE(got == bytes) << got.size() << " bytes";
}

TEST(WriteAll, AReaderThatIsGoneIsAFailure) {
  // With SIGPIPE at its default the write would kill the test instead of returning EPIPE.
  sighandler_t old = signal(SIGPIPE, SIG_IGN);
  Pipe p;
  p.CloseReader();
  EXPECT_EQ(WriteAll(p.fds[1], "lost"), EPIPE);
  signal(SIGPIPE, old);
}

// Descriptor -1 would give EBADF if a write were tried at all.
TEST(WriteAll, NothingToWriteIsDone) { EXPECT_EQ(WriteAll(-1, ""), 0); }

TEST(WriteAll, ABadDescriptorIsAFailureAndErrnoIsKept) {
  errno = ENOENT;
  EXPECT_EQ(WriteAll(-1, "x"), EBADF);
  EXPECT_EQ(errno, ENOENT);
}

}  // namespace
}  // namespace warden
