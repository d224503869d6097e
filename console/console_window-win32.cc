#include "console/console_window-win32.h"

#include <io.h>

#include <cerrno>

#include "console/terminal_mode.h"
#include "console/terminal_signals.h"
#include "host/break_flag.h"
#include "host/cp437.h"
#include "host/win32_host.h"
#include "host/write_all.h"

namespace warden {

namespace {

HANDLE HandleOf(int fd) {
  return fd < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

// The keys that only change others: no code of their own.
bool IsShiftKey(WORD key) {
  switch (key) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
    case VK_APPS: return true;
    default: return false;
  }
}

// F11 and F12 have scan codes of their own on the keyboard and others in
// the BIOS's extended codes.
int DosScanCode(WORD scan) {
  if (scan == 0x57) return 133;
  if (scan == 0x58) return 134;
  return scan;
}

// A blank shows no text colour (as terminal_console.cc has it): blanks
// alike but for it are not written again.
bool LooksAlike(const CHAR_INFO& a, const CHAR_INFO& b) {
  if (a.Char.UnicodeChar == L' ' && b.Char.UnicodeChar == L' ')
    return (a.Attributes & 0xF0) == (b.Attributes & 0xF0);
  return a.Char.UnicodeChar == b.Char.UnicodeChar && a.Attributes == b.Attributes;
}

void AppendGlyph(uint8_t byte, std::wstring* out) {
  out->push_back(static_cast<wchar_t>(Cp437ToUnicode(byte)));  // all in the BMP
}

}  // namespace

ConsoleWindow::ConsoleWindow(int in_fd, int out_fd)
    : in_fd_(in_fd), out_fd_(out_fd), in_(HandleOf(in_fd)), buffer_(HandleOf(out_fd)) {}

ConsoleWindow::~ConsoleWindow() { ConsoleWindow::Finish(); }

void ConsoleWindow::Start() {
  if (started_ || !HoldTerminal(in_fd_, out_fd_)) return;
  started_ = true;
  InstallTerminalSignalHandlers();
  TakeTerminal();
  if (HeldScreenBuffer() != INVALID_HANDLE_VALUE) buffer_ = HeldScreenBuffer();
  shown_valid_ = false;
}

CHAR_INFO ConsoleWindow::CellOf(const Cell& cell) {
  CHAR_INFO info;
  // NUL and 255 show as the blank they are on the PC's screen.
  uint8_t ch = cell.ch == 0 || cell.ch == 0xFF ? ' ' : cell.ch;
  info.Char.UnicodeChar = static_cast<wchar_t>(Cp437ToUnicode(ch));
  info.Attributes = cell.attr & 0x7F;
  return info;
}

void ConsoleWindow::Flush() {
  if (finished_) return;
  if (bool resized = false; started_ && TakeRepaint(&resized)) shown_valid_ = false;
  for (int r = 0; r < kScreenHeight; ++r) {
    int first = -1, last = -1;
    for (int c = 0; c < kScreenWidth; ++c) {
      CHAR_INFO cell = CellOf(screen_.at(c + 1, r + 1));
      if (shown_valid_ && LooksAlike(cell, shown_[r][c])) continue;
      if (first < 0) first = c;
      last = c;
    }
    if (first >= 0) WriteRow(r, first, last);
  }
  shown_valid_ = true;
  COORD cursor{static_cast<SHORT>(screen_.x() - 1), static_cast<SHORT>(screen_.y() - 1)};
  SetConsoleCursorPosition(buffer_, cursor);
}

void ConsoleWindow::WriteRow(int row, int first, int last) {
  CHAR_INFO cells[kScreenWidth];
  for (int c = first; c <= last; ++c)
    cells[c - first] = shown_[row][c] = CellOf(screen_.at(c + 1, row + 1));
  COORD size{static_cast<SHORT>(last - first + 1), 1};
  SMALL_RECT area{static_cast<SHORT>(first), static_cast<SHORT>(row), static_cast<SHORT>(last),
                  static_cast<SHORT>(row)};
  if (!WriteConsoleOutputW(buffer_, cells, size, COORD{0, 0}, &area) && write_error_ == 0)
    write_error_ = ErrnoOfSystem(GetLastError());
}

void ConsoleWindow::Finish() {
  if (finished_) return;
  ConsoleWindow::Flush();  // (the destructor comes here too: no virtual call)
  finished_ = true;
  if (!started_) return;
  ReleaseTerminal();
  RestoreSignalHandlers();
  // What the program said on leaving went onto the editor's buffer, which
  // is no longer shown: it is said again on the user's.
  size_t start = farewell_.find_first_not_of(L"\r\n");
  if (start == std::wstring::npos) return;
  std::wstring text = farewell_.substr(start);
  if (text.back() != L'\n') text += L"\r\n";
  farewell_.clear();
  HANDLE out = HandleOf(out_fd_);
  DWORD n;
  WriteConsoleW(out, text.data(), static_cast<DWORD>(text.size()), &n, nullptr);
}

void ConsoleWindow::Write(std::string_view bytes) {
  ScreenConsole::Write(bytes);
  for (unsigned char c : bytes) {
    if (c == '\r' || c == '\n' || c == 8) {
      farewell_ += static_cast<wchar_t>(c);
    } else if (c != 7) {
      AppendGlyph(c, &farewell_);
    }
  }
}

void ConsoleWindow::WriteGlyphs(std::string_view bytes) {
  ScreenConsole::WriteGlyphs(bytes);
  for (unsigned char c : bytes) AppendGlyph(c, &farewell_);
}

void ConsoleWindow::WriteLn() {
  ScreenConsole::WriteLn();
  farewell_ += L"\r\n";
}

void ConsoleWindow::ClearScreen() {
  ScreenConsole::ClearScreen();
  farewell_.clear();
}

void ConsoleWindow::GotoXY(int x, int y) {
  ScreenConsole::GotoXY(x, y);
  farewell_.clear();
}

void ConsoleWindow::Report(std::string_view text) {
  Finish();
  (void)WriteAll(1, text);  // nowhere left to say that it failed
}

void ConsoleWindow::KeyCodes(const KEY_EVENT_RECORD& key, std::deque<int>* codes) {
  if (!key.bKeyDown || IsShiftKey(key.wVirtualKeyCode)) return;
  DWORD state = key.dwControlKeyState;
  bool alt = state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED);
  bool ctrl = state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED);
  wchar_t ch = key.uChar.UnicodeChar;
  int first = -1, second = -1;
  if (ch == L'\t' && (state & SHIFT_PRESSED)) {
    first = 0;
    second = 15;                            // Shift-Tab
  } else if (ch != 0 && !(alt && !ctrl)) {  // Ctrl-Alt is AltGr: a character
    int byte = ch < 0x80 ? static_cast<int>(ch) : UnicodeToCp437(static_cast<char32_t>(ch));
    if (byte < 0 || (ch >= 0x80 && byte < 0x80)) return;  // none in CP437
    first = byte;
  } else if (key.wVirtualScanCode != 0) {
    first = 0;
    second = DosScanCode(key.wVirtualScanCode);
  } else {
    return;
  }
  for (int r = key.wRepeatCount ? key.wRepeatCount : 1; r > 0; --r) {
    codes->push_back(first);
    if (second >= 0) codes->push_back(second);
  }
}

int ConsoleWindow::ReadKey() {
  farewell_.clear();
  while (keys_.empty()) {
    HANDLE both[2] = {in_, BreakEvent()};
    DWORD woke = WaitForMultipleObjects(2, both, FALSE, INFINITE);
    if (woke == WAIT_OBJECT_0 + 1) {
      // Only a pending Ctrl-Break breaks the wait off, as Ctrl-C.
      if (BreakRequested()) return kCtrlC;
      ResetEvent(BreakEvent());  // a break already acted on
      continue;
    }
    if (woke != WAIT_OBJECT_0) return kEndOfKeys;
    INPUT_RECORD records[32];
    DWORD count = 0;
    if (!ReadConsoleInputW(in_, records, 32, &count)) return kEndOfKeys;  // the console is gone
    for (DWORD i = 0; i < count; ++i) {
      if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) {
        AskRepaint();
        Flush();
      } else if (records[i].EventType == KEY_EVENT) {
        KeyCodes(records[i].Event.KeyEvent, &keys_);
      }
    }
  }
  int key = keys_.front();
  keys_.pop_front();
  return key;
}

}  // namespace warden
