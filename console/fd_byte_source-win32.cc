// Bytes from a descriptor on Windows. A console gives key events, which in
// virtual-terminal input mode carry the same escape sequences a terminal
// sends, so the one key decoder serves both; a pipe or a file gives bytes.
// A Ctrl-C or Ctrl-Break from the console's control handler sets the break
// event, which breaks a wait off as a signal does on POSIX.
#include <io.h>
#include <windows.h>

#include "console/key_decoder.h"
#include "host/break_flag.h"
#include "host/win32_host.h"

namespace warden {

namespace {

void AppendUtf8(char32_t code, unsigned char* out, int* length) {
  if (code < 0x80) {
    out[(*length)++] = static_cast<unsigned char>(code);
  } else if (code < 0x800) {
    out[(*length)++] = static_cast<unsigned char>(0xC0 | (code >> 6));
    out[(*length)++] = static_cast<unsigned char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out[(*length)++] = static_cast<unsigned char>(0xE0 | (code >> 12));
    out[(*length)++] = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
    out[(*length)++] = static_cast<unsigned char>(0x80 | (code & 0x3F));
  } else {
    out[(*length)++] = static_cast<unsigned char>(0xF0 | (code >> 18));
    out[(*length)++] = static_cast<unsigned char>(0x80 | ((code >> 12) & 0x3F));
    out[(*length)++] = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
    out[(*length)++] = static_cast<unsigned char>(0x80 | (code & 0x3F));
  }
}

// The wait ends early when the break event is set and the owner takes it
// as a break; true then.
bool BrokenOff(const std::function<bool()>& on_signal) {
  if (WaitForSingleObject(BreakEvent(), 0) != WAIT_OBJECT_0) return false;
  if (!BreakRequested()) ResetEvent(BreakEvent());  // a break already acted on
  return on_signal && on_signal();
}

}  // namespace

int FdByteSource::Read(int timeout_ms) {
  if (next_ < length_) return buffer_[next_++];
  if (ended_) return kEnd;
  HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd_));
  DWORD mode;
  bool console = GetConsoleMode(h, &mode);
  DWORD type = GetFileType(h);
  ULONGLONG deadline = timeout_ms < 0 ? 0 : GetTickCount64() + static_cast<ULONGLONG>(timeout_ms);
  while (h != INVALID_HANDLE_VALUE) {
    if (BrokenOff(on_signal_)) return kInterrupted;
    DWORD wait = INFINITE;
    if (timeout_ms >= 0) {
      ULONGLONG now = GetTickCount64();
      if (now >= deadline && timeout_ms > 0) return kTimedOut;
      wait = static_cast<DWORD>(deadline > now ? deadline - now : 0);
    }
    if (console) {
      HANDLE both[2] = {h, BreakEvent()};
      DWORD woke = WaitForMultipleObjects(2, both, FALSE, wait);
      if (woke == WAIT_TIMEOUT) return kTimedOut;
      if (woke == WAIT_OBJECT_0 + 1) continue;
      INPUT_RECORD records[32];
      DWORD count = 0;
      if (!ReadConsoleInputW(h, records, 32, &count)) break;
      length_ = next_ = 0;
      for (DWORD i = 0; i < count; ++i) {
        if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) {
          AskRepaint();
          if (on_signal_) on_signal_();  // the owner repaints
          continue;
        }
        if (records[i].EventType != KEY_EVENT) continue;
        const KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
        if (!key.bKeyDown || key.uChar.UnicodeChar == 0) continue;
        char16_t unit = static_cast<char16_t>(key.uChar.UnicodeChar);
        if (unit >= 0xD800 && unit < 0xDC00) {
          high_surrogate_ = unit;
          continue;
        }
        char32_t code = unit;
        if (unit >= 0xDC00 && unit < 0xE000 && high_surrogate_)
          code = 0x10000 + ((high_surrogate_ - 0xD800) << 10) + (unit - 0xDC00);
        high_surrogate_ = 0;
        for (int r = key.wRepeatCount ? key.wRepeatCount : 1; r > 0 && length_ + 4 <= 256; --r)
          AppendUtf8(code, buffer_, &length_);
      }
      if (length_ == 0) continue;
      next_ = 1;
      return buffer_[0];
    }
    if (type == FILE_TYPE_PIPE) {
      // A pipe cannot be waited on: look at it every few milliseconds, the
      // break event being the pause between looks.
      DWORD available = 0;
      if (!PeekNamedPipe(h, nullptr, 0, nullptr, &available, nullptr)) {
        if (GetLastError() == ERROR_BROKEN_PIPE) break;  // the writer is gone, all read
        // A pipe that cannot be looked at (a Unix pipe under Wine): read
        // it as it comes; a lone Esc then waits for the next byte.
      } else if (available == 0) {
        if (timeout_ms == 0) return kTimedOut;
        WaitForSingleObject(BreakEvent(), wait < 5 ? wait : 5);
        continue;
      }
    }
    DWORD n = 0;
    if (!ReadFile(h, buffer_, sizeof buffer_, &n, nullptr) || n == 0) break;
    length_ = static_cast<int>(n);
    next_ = 1;
    return buffer_[0];
  }
  ended_ = true;  // end of file, a closed pipe, a console gone
  return kEnd;
}

}  // namespace warden
