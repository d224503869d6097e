// The checker's lines on a Windows console window. The console takes no
// escape sequences everywhere (Wine's and Windows' before 10 show them as
// text and count them as cells), so the colours are the console's own
// attributes, a DOS colour being the attribute of the same number, and the
// text goes in as UTF-16 with WriteConsoleW: no code page in the way. A
// line is written whole once it ends; one wider than the console's buffer
// widens the buffer first, so that it stays one row, as on a terminal that
// is sent the line unbroken. With colour off the lines keep the console's
// own colours. The console's colours are put back by Finish.
//
// Standard output that is no console gets the plain line stream
// (line_console.h).
#ifndef STATWARDEN_CONSOLE_CONSOLE_LINES_WIN32_H_
#define STATWARDEN_CONSOLE_CONSOLE_LINES_WIN32_H_

#include <windows.h>

#include <string>

#include "console/console.h"

namespace warden {

class ConsoleLines : public Console {
 public:
  // out is the console's screen buffer (standard output).
  ConsoleLines(HANDLE out, bool colour);
  ~ConsoleLines() override;

  void Write(std::string_view bytes) override;
  void WriteGlyphs(std::string_view bytes) override;
  void WriteLn() override;
  void SetTextColor(int colour) override { fg_ = colour & 15; }
  void SetBackground(int colour) override { bg_ = colour & 7; }
  int TextColor() const override { return fg_; }
  int Background() const override { return bg_; }
  // No screen to clear or move on: the column only is kept.
  void ClearScreen() override {}
  void GotoXY(int, int) override {}
  int WhereX() const override { return static_cast<int>(line_.size()) + 1; }
  int WhereY() const override { return 1; }
  int ReadKey() override { return kEndOfKeys; }
  void Flush() override;
  void Finish() override;
  void Report(std::string_view text) override;
  int WriteError() const override { return write_error_; }
  const char* DeviceName() const override { return "the console"; }

 private:
  void Glyph(unsigned char c);
  void Send(const wchar_t* text, size_t length, WORD attributes);
  void WriteLine(bool ended);

  HANDLE out_;
  bool colour_;
  WORD original_ = 0x07;  // the console's colours as found
  int fg_ = 7, bg_ = 0;
  std::wstring line_;                // the line so far
  std::basic_string<WORD> colours_;  // the attribute of each of its cells
  bool ended_last_ = true;           // the last line sent was ended
  int write_error_ = 0;
};

}  // namespace warden

#endif
