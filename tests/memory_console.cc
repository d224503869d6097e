/*
 * Hands out queued keys and copies what is drawn into lines, where text shows up only once WriteLn
 * ends it.
 */
#include "tests/memory_console.h"

namespace warden {

void MemoryConsole::PushKeys(const std::vector<int>& codes) {
  keys_.insert(keys_.end(), codes.begin(), codes.end());
}

void MemoryConsole::PushText(std::string_view text) {
  // Unsigned, so that a byte above 127 becomes a code of 128 to 255, not a negative one.
  for (unsigned char c : text) keys_.push_back(c);
}

int MemoryConsole::ReadKey() {
  if (keys_.empty()) return kEndOfKeys;
  int code = keys_.front();
  keys_.pop_front();
  return code;
}

void MemoryConsole::Write(std::string_view bytes) {
  current_line_ += bytes;
  ScreenConsole::Write(bytes);
}

void MemoryConsole::WriteGlyphs(std::string_view bytes) {
  current_line_ += bytes;
  ScreenConsole::WriteGlyphs(bytes);
}

void MemoryConsole::WriteLn() {
  lines_.push_back(current_line_);
  current_line_.clear();
  ScreenConsole::WriteLn();
}

}  // namespace warden
