// The checker's console: a stream of lines on standard output. On a
// terminal the lines are coloured; to a pipe, a file, with NO_COLOR set or
// on a dumb terminal the same text goes out with no escape sequence at
// all, each line ending in "\n" and never broken by us, however wide.
#ifndef STATWARDEN_CONSOLE_LINE_CONSOLE_H_
#define STATWARDEN_CONSOLE_LINE_CONSOLE_H_

#include <string>

#include "console/console.h"

namespace warden {

class LineConsole : public Console {
 public:
  // fd is where the lines go; colour says whether to send SGR colours,
  // bright whether the terminal takes SGR 90-97.
  LineConsole(int fd, bool colour, bool bright);
  ~LineConsole() override;
  // Whether the lines get colours: only a terminal does, and not with
  // NO_COLOR set, TERM=dumb or no TERM at all (the values as the
  // environment gives them, null for unset).
  static bool WantsColour(bool terminal, const char* no_colour, const char* term);

  void Write(std::string_view bytes) override;
  void WriteGlyphs(std::string_view bytes) override;
  void WriteLn() override;
  void SetTextColor(int colour) override { fg_ = colour & 15; }
  void SetBackground(int colour) override { bg_ = colour & 7; }
  int TextColor() const override { return fg_; }
  int Background() const override { return bg_; }
  // A line stream has no screen to clear or move on: only the column is
  // kept, for callers that ask where the cursor is.
  void ClearScreen() override {}
  void GotoXY(int, int) override {}
  int WhereX() const override { return column_ + 1; }
  int WhereY() const override { return 1; }
  int ReadKey() override { return kEndOfKeys; }
  void Flush() override;
  void Finish() override;
  void Report(std::string_view text) override;
  int WriteError() const override { return write_error_; }

 private:
  void Glyph(unsigned char c);
  void SendColour();

  int fd_;
  bool colour_, bright_;
  int fg_ = 7, bg_ = 0;
  int sent_fg_ = -1, sent_bg_ = -1;
  bool coloured_ = false;
  int column_ = 0;
  std::string out_;
  int write_error_ = 0;
};

}  // namespace warden

#endif
