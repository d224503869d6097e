#include "console/scripted_console.h"

#include <string>

#include "host/break_flag.h"
#include "host/write_all.h"

namespace warden {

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
