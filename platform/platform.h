// What a program is given of the outside world: its files, its console, the
// clock and the path of its own executable. The console calls here are the
// run time's: a pending Ctrl-Break ends the program at the next console
// call, and a pending I/O error makes it a run-time error, as DOS does.
// They are the only way to the console: nothing can write past them.
#ifndef STATWARDEN_PLATFORM_PLATFORM_H_
#define STATWARDEN_PLATFORM_PLATFORM_H_

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "files/files.h"
#include "host/break_flag.h"
#include "host/clock.h"

namespace warden {

// Ctrl-C as Ctrl-Break: SIGINT (on Windows the console's Ctrl-C and
// Ctrl-Break) sets the break flag (host/break_flag.h) that the next
// console call acts on.
void InstallBreakHandler();
// SIGTERM and SIGHUP end the program as Ctrl-C does, at the next console
// call, so the record being written is written whole first; the exit code
// is 128 + the signal's number. On Windows the console's close event is
// taken as SIGHUP (exit 129), its logoff and shutdown events as SIGTERM
// (exit 143).
void InstallEndSignalHandlers();

class Platform {
 public:
  Platform(Files& host_files, Console& host_console, Clock& host_clock, std::string exe_path)
      : files(host_files),
        clock(host_clock),
        console_(host_console),
        exe_path_(std::move(exe_path)) {}
  // One program, one console and one set of held locks: a copy would end
  // the run and remove the locks a second time.
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;

  Files& files;
  Clock& clock;

  // The host path of the running program, symlinks resolved.
  const std::string& exe_path() const { return exe_path_; }

  // The installation directory, ending with "/" (empty: the current
  // directory). The mains set it from FindInstallDir; unset, it is the
  // directory of exe_path.
  std::string program_dir() const;
  void set_program_dir(std::string dir) { program_dir_ = std::move(dir); }

  void Write(std::string_view text);
  void WriteGlyphs(std::string_view text);  // data: every byte a glyph
  void WriteLn();
  void WriteLn(std::string_view text);
  void TextColor(int colour);
  void TextBackground(int colour);
  void ClrScr();
  void GotoXY(int x, int y);
  int WhereX();
  int WhereY();
  int ReadKey();
  // The line input of the DOS console: echo, Backspace or Ctrl-S erases the
  // last character, Esc or Ctrl-A the whole line, other control codes are
  // ignored, at most 126 characters, Enter ends it and moves to the next row.
  std::string ReadLine();

  // Acts on a pending Ctrl-Break now, for waits that write nothing.
  void PollBreak() { if (BreakRequested()) Break(); }
  // In place of drawing that a run writing a report leaves out: what a
  // console call does first (a pending Ctrl-Break or I/O error acts here),
  // so its file work stops where the drawing run's would.
  void InPlaceOfDrawing() { BeforeConsole(); }

  // A failure message has been written and the program stops: exit 1.
  [[noreturn]] void Stop();
  // A failure message has been written and the run goes on; it will end
  // with exit code 1.
  void NoteFailure() { failed_ = true; }
  bool failed() const { return failed_; }

  // One line on standard error, "statwrd: " before the text and a line end
  // after it: what went wrong, in Linux form, beside a failure message.
  // Control bytes in it are shown as "?". Within Run the lines are written
  // when the run ends, after the console is finished (the editor's screen
  // gone), before the line of a run-time error; none when standard output
  // was a pipe whose reader went away.
  void ErrorLine(std::string_view text);
  // A line, "statwrd: " before it, that tells whom the program waits
  // for: shown at once (ErrorLine's wait for the end of the run), on
  // standard error or on the full screen's bottom row (Console::
  // ShowNotice). Control bytes are shown as "?".
  void Notice(std::string_view text);
  // The line of the latest file failure (FailureText), then what to do
  // about it, unless the line already names the group to join.
  void ReportFailure(std::string_view what_to_do = {});

  // Runs a program body, turning every way it can end into an exit code:
  // the normal end (0, or 1 after a noted failure), Halt, a run-time error
  // (reported on standard output, and what failed on standard error, with
  // the program's name), Ctrl-Break and the ending signals. However it
  // ends, the lock files the program made and still holds are removed.
  // A console whose device failed makes the run a run-time error 101.
  // Keys of a script that end before Q end it as Ctrl-C does (255,
  // nothing saved), and standard error says so.
  int Run(std::string_view program, const std::function<void()>& body);
  // The same, named after the program's file.
  int Run(const std::function<void()>& body);

 private:
  void BeforeConsole();
  [[noreturn]] void Break();
  [[noreturn]] void ConsoleFailed();

  // Reached only through the calls above, so that nothing is written past
  // a pending Ctrl-Break or I/O code; Run alone finishes it and reports.
  // A test reads the console through its own reference to it.
  Console& console_;
  std::string exe_path_;
  std::optional<std::string> program_dir_;
  std::string program_;  // the name Run was given, for lines on standard error
  bool running_ = false;
  std::vector<std::string> error_lines_;  // ErrorLine's, written at the end of Run
  bool failed_ = false;
  bool console_halt_ = false;  // the run ended for its console's failure
  bool keys_ended_ = false;    // the script's keys ran out: a Ctrl-Break
};

// The run-time error report: "Runtime error 002 at 0000:0000." and a line end.
std::string RuntimeErrorReport(int code);

// The path of this process's executable: symlinks resolved on POSIX, the
// module path on Windows (its bytes CP437, "\\" between its parts).
std::string OwnExecutablePath();

}  // namespace warden

#endif
