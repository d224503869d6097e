#include "platform/platform.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#include "files/dos_errors.h"
#include "host/exit_codes.h"
#include "host/halt.h"
#include "host/shared_install.h"
#include "host/shown_text.h"

namespace warden {

namespace {
// The most characters a line holds, as in the line input of DOS.
constexpr size_t kMaxLineLength = 126;
}  // namespace

void Platform::Break() {
  int signal_number = EndSignalRequested();
  ClearBreak();
  console_.BeginFarewell();
  if (signal_number != 0) {
    // Nobody pressed a key: no "^C", only the line that was being written
    // ended, so the shell's prompt starts on a line of its own.
    if (console_.WhereX() > 1) console_.WriteLn();
    HaltProgram(ExitForSignal(signal_number));
  }
  console_.Write("^C");
  console_.WriteLn();
  console_.Flush();
  HaltProgram(kExitBreak);
}

void Platform::ConsoleFailed() {
  console_halt_ = true;
  RunError(kDosWriteError);
}

void Platform::BeforeConsole() {
  if (BreakRequested()) Break();
  if (files.pending() && files.checks_on()) files.RunErrorIfPending();
}

void Platform::Write(std::string_view text) {
  BeforeConsole();
  if (files.pending()) return;
  console_.Write(text);
}

void Platform::WriteGlyphs(std::string_view text) {
  BeforeConsole();
  if (files.pending()) return;
  console_.WriteGlyphs(text);
}

void Platform::WriteLn() {
  BeforeConsole();
  if (files.pending()) return;
  console_.WriteLn();
}

void Platform::WriteLn(std::string_view text) {
  Write(text);
  WriteLn();
}

void Platform::TextColor(int colour) {
  BeforeConsole();
  console_.SetTextColor(colour);
}

void Platform::TextBackground(int colour) {
  BeforeConsole();
  console_.SetBackground(colour);
}

void Platform::ClrScr() {
  BeforeConsole();
  console_.ClearScreen();
}

void Platform::GotoXY(int x, int y) {
  BeforeConsole();
  console_.GotoXY(x, y);
}

int Platform::WhereX() { return console_.WhereX(); }
int Platform::WhereY() { return console_.WhereY(); }

int Platform::ReadKey() {
  BeforeConsole();
  console_.Flush();
  // The screen did not reach the user: no key may act on what they
  // cannot see (a save among them).
  if (console_.WriteError() != 0) ConsoleFailed();
  int key = console_.ReadKey();
  if (key == kEndOfKeys) keys_ended_ = true;
  if (key == kCtrlC || key == kEndOfKeys || BreakRequested()) Break();
  return key;
}

std::string Platform::ReadLine() {
  std::string line;
  while (true) {
    int key = ReadKey();
    if (key == kEnter) break;
    if (key == kNoCharacter) {  // both codes are dropped
      ReadKey();
      continue;
    }
    // Backspace, or Ctrl-S: WordStar's cursor left.
    if (key == kBackspace || key == kCtrlS) {
      if (!line.empty()) {
        line.pop_back();
        Write("\b \b");
      }
    } else if (key == kEscape || key == kCtrlA) {  // the whole line goes
      while (!line.empty()) {
        line.pop_back();
        Write("\b \b");
      }
    } else if (key >= kFirstPrintable && line.size() < kMaxLineLength) {
      line.push_back(static_cast<char>(key));
      WriteGlyphs(std::string(1, static_cast<char>(key)));
    }
  }
  WriteLn();
  return line;
}

void Platform::Stop() {
  failed_ = true;
  HaltProgram(kExitFailure);
}

std::string Platform::program_dir() const {
  if (program_dir_) return *program_dir_;
  size_t slash = exe_path_.find_last_of("/\\");  // "\\" between the parts on Windows
  return slash == std::string::npos ? std::string() : exe_path_.substr(0, slash + 1);
}

void Platform::ErrorLine(std::string_view text) {
  std::string name = program_.empty() ? "statwarden" : program_;
  std::string line = ShownOnTerminal(name + ": " + std::string(text)) + "\n";
  // Within a run they wait for its end, so that they follow the shell's
  // screen when the editor gives it back.
  if (running_) error_lines_.push_back(line);
  else console_.ReportError(line);
}

void Platform::Notice(std::string_view text) {
  std::string name = program_.empty() ? "statwarden" : program_;
  console_.Flush();
  console_.ShowNotice(ShownOnTerminal(name + ": " + std::string(text)) + "\n");
}

void Platform::ReportFailure(std::string_view what_to_do) {
  const Files::Failure& failure = files.last_failure();
  std::string text = FailureText(failure);
  if (!what_to_do.empty() && AccessHint(failure).empty()) text += "; " + std::string(what_to_do);
  ErrorLine(text);
}

std::string RuntimeErrorReport(int code) {
  char text[64];
  snprintf(text, sizeof text, "Runtime error %03d at 0000:0000.\n", code);
  return text;
}

int Platform::Run(std::string_view program, const std::function<void()>& body) {
  int code;
  bool runtime_error = false;
  std::string unexpected;  // what ended the run, when nothing of ours did
  console_halt_ = false;
  keys_ended_ = false;
  program_ = program;
  running_ = true;
  error_lines_.clear();
  try {
    body();
    code = failed_ ? kExitFailure : kExitOk;
  } catch (const Halt& halt) {
    code = halt.code;
    runtime_error = halt.runtime_error;
    // A run-time error says nothing but its report: what was being drawn
    // when it came is no message.
    if (runtime_error) console_.BeginFarewell();
  } catch (...) {
    // Anything else (memory that ran out, a fault of ours) is a run-time
    // error too: a clean stop, whose locks go like those of every end.
    runtime_error = true;
    try {
      throw;
    } catch (const std::bad_alloc&) {
      code = kRunErrorHeapOverflow;
      unexpected = "out of memory";
    } catch (const std::exception& e) {
      code = kRunErrorUnexpected;
      unexpected = std::string("unexpected failure: ") + e.what();
    } catch (...) {
      code = kRunErrorUnexpected;
      unexpected = "unexpected failure";
    }
    console_.BeginFarewell();
  }
  console_.Finish();
  std::string error_line;
  bool file_error = runtime_error && !console_halt_;
  if (int err = console_.WriteError();
      err == EPIPE && !file_error && (code <= kExitFailure || console_halt_)) {
    // statwrd | head: the file work went on to its end, and the run ends
    // as a filter whose reader went away does, quietly.
    code = kExitBrokenPipe;
    error_lines_.clear();
  } else if (err != 0 && !file_error && (code <= kExitFailure || console_halt_)) {
    // The checker's file work went on to its end; what it could not show
    // makes the run fail all the same.
    code = kDosWriteError;
    error_line = std::string(program) + ": cannot write " + console_.DeviceName() + ": " +
                 strerror(err) + " (error " + std::to_string(code) + ")\n";
  } else if (keys_ended_ && code == kExitBreak) {
    // A script that forgot its Q must not pass for a save.
    error_line = std::string(program) + ": the keys ended before Q; nothing saved\n";
  } else if (file_error) {
    // Nothing more goes to a console that failed.
    if (console_.WriteError() == 0) console_.Report(RuntimeErrorReport(code));
    const Files::Failure& failure = files.last_failure();
    if (!unexpected.empty())
      error_line = std::string(program) + ": " + ShownOnTerminal(unexpected) + " (run-time error " +
                   std::to_string(code) + ")\n";
    else if (failure.code == code) error_line = FailureLine(program, failure);
    else error_line = std::string(program) + ": run-time error " + std::to_string(code) + "\n";
  }
  // Whatever the end, the game and the next run find no lock of ours; one
  // that is another program's by now stays.
  files.RemoveHeldLocks();
  running_ = false;
  for (const std::string& line : error_lines_) console_.ReportError(line);
  error_lines_.clear();
  if (std::string notice = files.TakeNotice(); !notice.empty() && code != kExitBrokenPipe)
    console_.ReportError(std::string(program) + ": " + ShownOnTerminal(notice) + "\n");
  if (!error_line.empty()) console_.ReportError(error_line);
  return code;
}

int Platform::Run(const std::function<void()>& body) {
  return Run(exe_path_.substr(exe_path_.find_last_of("/\\") + 1), body);
}

}  // namespace warden
