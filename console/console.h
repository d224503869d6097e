// The console the programs write to and read keys from. The checker's real
// console is a stream of lines (line_console.h); the editor's is the
// full-screen terminal; tests use the in-memory screen (memory_console.h).
#ifndef STATWARDEN_CONSOLE_CONSOLE_H_
#define STATWARDEN_CONSOLE_CONSOLE_H_

#include <string_view>

namespace warden {

// The code ReadKey gives when no more keys will ever come (end of a
// script): the programs treat it as Ctrl-Break.
constexpr int kEndOfKeys = -1;

// The codes of the keys the programs tell apart. A key without a
// character (a function, cursor or Alt key) comes as kNoCharacter and
// then its scan code; from kFirstPrintable on a code is a character.
constexpr int kNoCharacter = 0;
constexpr int kCtrlA = 1;
constexpr int kCtrlC = 3;
constexpr int kBackspace = 8;
constexpr int kEnter = 13;
constexpr int kCtrlS = 19;
constexpr int kCtrlU = 21;
constexpr int kEscape = 27;
constexpr int kFirstPrintable = ' ';

class Console {
 public:
  Console() = default;
  virtual ~Console() = default;
  // A console is a device the program holds: a copy would finish it twice.
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Text as a DOS console writes it: CR, LF, BS and BEL act.
  virtual void Write(std::string_view bytes) = 0;
  // Text from data files: every byte is shown as its glyph.
  virtual void WriteGlyphs(std::string_view bytes) = 0;
  virtual void WriteLn() = 0;  // ends the line

  virtual void SetTextColor(int colour) = 0;   // 0-15; blinking off
  virtual void SetBackground(int colour) = 0;  // 0-7
  virtual int TextColor() const = 0;
  virtual int Background() const = 0;

  virtual void ClearScreen() = 0;
  virtual void GotoXY(int x, int y) = 0;  // 1-based
  virtual int WhereX() const = 0;
  virtual int WhereY() const = 0;

  // One key code, without echo: a character key its code, other keys 0
  // and then their scan code. kEndOfKeys when input has ended.
  virtual int ReadKey() = 0;

  // Sends what was drawn to the device; a no-op where output is immediate.
  virtual void Flush() {}
  // Leaves the screen (restores the terminal) before the program ends.
  virtual void Finish() {}
  // What is written from here on is what the program says as it ends
  // ("^C"): a console that gives a screen of its own back shows it again
  // after that.
  virtual void BeginFarewell() {}
  // A text written on standard output outside the screen model, such as
  // the run-time error report; Finish has been called before.
  virtual void Report(std::string_view text) = 0;
  // A line on standard error: what made the program fail. Its own failure
  // is not reported: the exit code still says it.
  virtual void ReportError(std::string_view text);
  // A line that tells, while the program waits for another program, whom
  // it waits for: at once, on standard error. A full-screen console shows
  // it on the terminal's bottom row instead, so that nothing is written
  // over the screen; the next redraw gives that row back.
  virtual void ShowNotice(std::string_view line) { ReportError(line); }

  // The errno of the first write to the device that failed (a full disk
  // behind a redirect, a closed pipe, a terminal that went away), 0 while
  // none has. From then on the console sends nothing more.
  virtual int WriteError() const { return 0; }
  // What the console writes to, for the report of a failed write.
  virtual const char* DeviceName() const { return "standard output"; }
};

}  // namespace warden

#endif
