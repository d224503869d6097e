#include "platform/program_host.h"

#include <signal.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "host/watches_wanted.h"
#include "platform/platform.h"

namespace warden {

namespace {
void OnInterrupt(int) { RequestBreak(); }
void OnEndSignal(int signal_number) { RequestEndBySignal(signal_number); }

void Handle(int signal_number, void (*handler)(int)) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(signal_number, &sa, nullptr);
}
}  // namespace

void InstallBreakHandler() { Handle(SIGINT, OnInterrupt); }

void InstallEndSignalHandlers() {
  Handle(SIGTERM, OnEndSignal);
  Handle(SIGHUP, OnEndSignal);
}

std::string OwnExecutablePath() {
  char path[PATH_MAX];
  // readlink writes no terminator, so one byte is kept for it.
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  path[n] = '\0';
  return path;
}

void StartProgram() {
  InstallBreakHandler();
  InstallEndSignalHandlers();
  // A write past the file-size limit (ulimit -f) fails with EFBIG, a
  // write error with its line on standard error, instead of killing the
  // run mid-way with its locks left behind.
  signal(SIGXFSZ, SIG_IGN);
}

// A write to a closed pipe then fails with EPIPE, and the file work can finish before Run returns
// 141.
void IgnoreBrokenPipe() { signal(SIGPIPE, SIG_IGN); }

std::unique_ptr<FileSystem> OpenFileSystem(bool os_locks) {
  return std::make_unique<PosixFileSystem>(WatchesWanted(), os_locks);
}

}  // namespace warden
