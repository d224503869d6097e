#include "platform/scripted_console.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/platform.h"

namespace warden {

namespace {

// Returns the errno of a write that failed, 0 when all went out.
int WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    text.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

}  // namespace

ScriptedConsole::ScriptedConsole(int in_fd, int out_fd)
    : out_fd_(out_fd), source_(in_fd), decoder_(source_) {
  // A SIGINT while waiting for input from a slow pipe ends the wait.
  source_.set_on_signal([] { return BreakRequested(); });
}

int ScriptedConsole::ReadKey() {
  int key = decoder_.ReadKey();
  if (key == ByteSource::kInterrupted) return kCtrlC;
  return key;
}

void ScriptedConsole::Finish() {
  if (finished_) return;
  finished_ = true;
  write_error_ = WriteAll(out_fd_, screen_.Text());
}

void ScriptedConsole::Report(std::string_view text) {
  Finish();
  if (write_error_ == 0) write_error_ = WriteAll(out_fd_, text);
}

}  // namespace warden
