// The editor's console on Windows: the 80x25 screen model drawn into the
// console's own cells, as text-mode programs are on Windows. Flush writes
// the cells that differ from what the buffer shows (WriteConsoleOutputW, a
// span of each changed row) and puts the cursor with
// SetConsoleCursorPosition; a DOS colour attribute is the console's own
// (blue 1, green 2, red 4, bright 8, the background above). No escape
// sequence is ever sent, so every console shows it alike: Windows' old
// and new ones, Wine's window and Wine in a terminal. Keys come as the
// console's key events, turned into the DOS codes: a character its CP437
// byte, another key 0 and then its scan code, which the console gives as
// the PC keyboard's own.
//
// The screen is drawn on a buffer of the editor's own (terminal_mode.h),
// so that the user's buffer is shown again as it was when the editor ends;
// what the program wrote on leaving is written again after it there.
#ifndef STATWARDEN_CONSOLE_CONSOLE_WINDOW_WIN32_H_
#define STATWARDEN_CONSOLE_CONSOLE_WINDOW_WIN32_H_

#include <windows.h>

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen_console.h"
#include "host/owned_fd.h"

namespace warden {

class ConsoleWindow : public ScreenConsole {
 public:
  // Keys from the console input in_fd, the screen on the console out_fd
  // (CONIN$ and CONOUT$ as a rule).
  ConsoleWindow(int in_fd, int out_fd);
  ~ConsoleWindow() override;  // Finish, then the owned descriptors closed

  // Takes the console: key events, the editor's screen buffer, Ctrl-C as
  // a key. One console at a time may have it.
  void Start();
  // A descriptor closed with the console, once it is done with it.
  void Own(OwnedFd fd) { owned_.push_back(std::move(fd)); }

  void Write(std::string_view bytes) override;
  void WriteGlyphs(std::string_view bytes) override;
  void WriteLn() override;
  void ClearScreen() override;
  void GotoXY(int x, int y) override;
  void BeginFarewell() override { farewell_.clear(); }

  int ReadKey() override;
  void Flush() override;
  void Finish() override;
  void Report(std::string_view text) override;
  int WriteError() const override { return write_error_; }
  const char* DeviceName() const override { return "the console"; }

  // The DOS key codes of one key event, in order (none for a key up, a
  // shift key or a character CP437 lacks).
  static void KeyCodes(const KEY_EVENT_RECORD& key, std::deque<int>* codes);
  // The console's cell for a screen cell.
  static CHAR_INFO CellOf(const Cell& cell);

 private:
  void WriteRow(int row, int first, int last);

  std::vector<OwnedFd> owned_;  // closed after Finish, as the last member to go
  int in_fd_, out_fd_;
  HANDLE in_ = INVALID_HANDLE_VALUE, buffer_ = INVALID_HANDLE_VALUE;  // drawn on
  bool started_ = false, finished_ = false;
  CHAR_INFO shown_[kScreenHeight][kScreenWidth];  // what the buffer shows
  bool shown_valid_ = false;
  std::deque<int> keys_;
  std::wstring farewell_;
  int write_error_ = 0;
};

}  // namespace warden

#endif
