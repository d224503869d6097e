// The editor's console on a real terminal. The programs draw into the
// 80x25 screen model as on DOS; Flush brings the terminal up to date by
// sending only the cells that differ from what it shows (the screens redraw
// from scratch after every key, so most of a redraw is no change at all),
// in UTF-8 CP437 glyphs whatever the locale, in PC colours, with autowrap
// off so the bottom-right cell never scrolls. Keys come from the terminal
// in raw mode through the key decoder, so Ctrl-C and Ctrl-S are keys.
//
// The editor draws on the terminal's alternate screen. The terminal and the
// shell's screen are left as they were found however the program ends:
// Finish on every end that the program makes (and what the program wrote
// on leaving is written again after it, on the shell's screen), the signal
// handlers otherwise. The modes and the screen are taken and given back in
// terminal_mode.h, the signals handled in terminal_signals.h: this file
// draws. A stop gives the terminal back and the continue takes it again
// and repaints, as a resize does. On a terminal of 24 rows the model's
// row 25 is never sent.
#ifndef STATWARDEN_CONSOLE_TERMINAL_CONSOLE_H_
#define STATWARDEN_CONSOLE_TERMINAL_CONSOLE_H_

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/key_decoder.h"
#include "console/screen_console.h"
#include "host/owned_fd.h"

namespace warden {

class TerminalConsole : public ScreenConsole {
 public:
  // Keys are read from in_fd, output goes to out_fd (both the terminal, as
  // a rule); bright_colours says whether SGR 90-97 may be sent.
  TerminalConsole(int in_fd, int out_fd, bool bright_colours);
  ~TerminalConsole() override;  // Finish, then the owned descriptors closed
  // One console has the terminal: a copy would give it back twice, and its
  // decoder would read the original's source.
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  // The console closes fd when it is destroyed, after the terminal is given
  // back: the terminal device that was opened for it.
  void Own(OwnedFd fd) { owned_.push_back(std::move(fd)); }

  // Takes the terminal: raw mode, the alternate screen with autowrap off,
  // the signal handlers. One console at a time may have it. Without Start
  // the console only writes (a pipe in the tests and the benchmark).
  void Start();

  // Drawn as on every screen console; what is written after the last key
  // read, clear or cursor move is also kept as what the program says on
  // leaving, to be shown on the shell's screen after the alternate one.
  void Write(std::string_view bytes) override;
  void WriteGlyphs(std::string_view bytes) override;
  void WriteLn() override;
  void ClearScreen() override;
  void GotoXY(int x, int y) override;
  void BeginFarewell() override { farewell_.clear(); }

  int ReadKey() override;
  void Flush() override;
  void Finish() override;
  // Written to standard output once the terminal is given back.
  void Report(std::string_view text) override;
  // On the terminal's last row (row 25 of the model, which the screens
  // leave blank, on a terminal of 25 rows or more; else row 24), in
  // reverse video, till the next Flush repaints the screen.
  void ShowNotice(std::string_view line) override;
  int WriteError() const override { return write_error_; }
  const char* DeviceName() const override { return "the terminal"; }

  // Forgets what the terminal shows: the next Flush repaints every cell.
  void Invalidate() { shown_valid_ = false; }
  long long bytes_written() const { return bytes_written_; }

 private:
  void RepaintAll();
  void SendChanges();
  void MoveTo(int row, int column);
  Cell Emit(const Cell& cell);  // returns the cell as the terminal now shows it
  void PlaceCursor();
  void QuerySize();
  void WriteOut();
  bool OnSignal();

  int in_fd_, out_fd_;
  bool bright_;
  FdByteSource source_;
  KeyDecoder decoder_;
  bool started_ = false, finished_ = false;

  Cell shown_[kScreenHeight][kScreenWidth];  // what the terminal shows
  bool shown_valid_ = false;
  int rows_ = kScreenHeight, columns_ = kScreenWidth;  // of the terminal
  int cursor_row_ = 0, cursor_column_ = 0;             // the terminal's, 0-based
  bool cursor_known_ = false;
  int sgr_attr_ = -1;  // the colours last selected; -1 unknown

  std::string out_;
  long long bytes_written_ = 0;
  std::string farewell_;  // UTF-8, line ends as CR LF
  int write_error_ = 0;
  // Last, so that they close after everything above is done with them.
  std::vector<OwnedFd> owned_;
};

}  // namespace warden

#endif
