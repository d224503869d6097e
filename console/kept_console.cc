#include "console/kept_console.h"

namespace warden {

std::vector<std::string> KeptConsole::lines() const {
  std::vector<std::string> shown;
  for (const std::string& line : lines_)
    if (!line.empty()) shown.push_back(line);
  if (!current_.empty()) shown.push_back(current_);
  return shown;
}

void KeptConsole::Write(std::string_view bytes) {
  // As a line stream takes them: CR and LF end the line, BS takes back a
  // character, BEL shows nothing.
  for (char c : bytes) {
    if (c == '\n') {
      WriteLn();
    } else if (c == '\r' || c == '\a') {
    } else if (c == '\b') {
      if (!current_.empty()) current_.pop_back();
    } else {
      current_.push_back(c);
    }
  }
}

void KeptConsole::WriteLn() {
  lines_.push_back(std::move(current_));
  current_.clear();
}

void KeptConsole::ReportError(std::string_view text) {
  errors_.emplace_back(text);
  real_.ReportError(text);
}

}  // namespace warden
