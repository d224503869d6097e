#include "console/console_lines-win32.h"

#include "host/cp437.h"
#include "host/win32_host.h"
#include "host/write_all.h"

namespace warden {

ConsoleLines::ConsoleLines(HANDLE out, bool colour) : out_(out), colour_(colour) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(out_, &info)) original_ = info.wAttributes;
}

ConsoleLines::~ConsoleLines() { ConsoleLines::Finish(); }

void ConsoleLines::Glyph(unsigned char c) {
  line_.push_back(static_cast<wchar_t>(Cp437ToUnicode(c)));  // all in the BMP
  colours_.push_back(colour_ ? static_cast<WORD>(fg_ | bg_ << 4) : original_);
}

void ConsoleLines::Write(std::string_view bytes) {
  for (unsigned char c : bytes) {
    switch (c) {
      case '\n': WriteLn(); break;
      case '\r':
      case 7:
      case 8: break;  // nothing to move on a stream
      default: Glyph(c);
    }
  }
}

void ConsoleLines::WriteGlyphs(std::string_view bytes) {
  for (unsigned char c : bytes) Glyph(c);
}

void ConsoleLines::WriteLn() { WriteLine(true); }

void ConsoleLines::Flush() { WriteLine(false); }

void ConsoleLines::Send(const wchar_t* text, size_t length, WORD attributes) {
  if (write_error_ != 0 || length == 0) return;
  if (!SetConsoleTextAttribute(out_, attributes)) {
    write_error_ = ErrnoOfSystem(GetLastError());
    return;
  }
  while (length > 0) {
    DWORD n = 0;
    DWORD chunk = length > 8192 ? 8192 : static_cast<DWORD>(length);
    if (!WriteConsoleW(out_, text, chunk, &n, nullptr) || n == 0) {
      write_error_ = n == 0 ? EIO : ErrnoOfSystem(GetLastError());
      return;
    }
    text += n;
    length -= n;
  }
}

// What is pending of the row goes out, in runs of one colour; ended, the
// row is ended too.
void ConsoleLines::WriteLine(bool ended) {
  if (write_error_ != 0) {
    line_.clear();
    colours_.clear();
    return;
  }
  CONSOLE_SCREEN_BUFFER_INFO info;
  bool known = GetConsoleScreenBufferInfo(out_, &info);
  if (known && !line_.empty()) {
    // A row wider than the buffer would wrap onto two: the buffer grows
    // to hold it (the window scrolls sideways), as a terminal keeps it one
    // line.
    SHORT start = ended_last_ ? 0 : info.dwCursorPosition.X;
    size_t width = start + line_.size();
    if (width > static_cast<size_t>(info.dwSize.X) && width <= 32766) {
      COORD size{static_cast<SHORT>(width), info.dwSize.Y};
      SetConsoleScreenBufferSize(out_, size);
    }
  }
  for (size_t i = 0; i < line_.size();) {
    size_t end = i;
    while (end < line_.size() && colours_[end] == colours_[i]) ++end;
    Send(line_.data() + i, end - i, colours_[i]);
    i = end;
  }
  bool wrote = !line_.empty();
  line_.clear();
  colours_.clear();
  if (!ended) {
    if (wrote) ended_last_ = false;
    return;
  }
  // A row exactly as wide as the buffer has already taken the cursor to
  // the next row's start: a line end would leave an empty row.
  if (wrote && GetConsoleScreenBufferInfo(out_, &info) && info.dwCursorPosition.X == 0) {
    ended_last_ = true;
    return;
  }
  // In the console's own colours: a row scrolled in takes them.
  Send(L"\r\n", 2, original_);
  ended_last_ = true;
}

void ConsoleLines::Finish() {
  Flush();
  SetConsoleTextAttribute(out_, original_);
}

void ConsoleLines::Report(std::string_view text) {
  Finish();
  (void)WriteAll(1, text);  // nowhere left to say that it failed
}

}  // namespace warden
