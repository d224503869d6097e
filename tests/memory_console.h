// A console that only draws into the 80x25 screen model and takes its keys
// from a queue: the tests' console, with a device that can be made to fail.
#ifndef STATWARDEN_TESTS_MEMORY_CONSOLE_H_
#define STATWARDEN_TESTS_MEMORY_CONSOLE_H_

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen_console.h"

namespace warden {

class MemoryConsole : public ScreenConsole {
 public:
  // Key codes to be read, in order; after the last one ReadKey gives
  // kEndOfKeys.
  void PushKeys(const std::vector<int>& codes);
  // Each byte of text as one key code (Enter is "\r").
  void PushText(std::string_view text);
  int ReadKey() override;
  bool keys_left() const { return !keys_.empty(); }

  void Report(std::string_view text) override { reported_ += text; }
  const std::string& reported() const { return reported_; }
  void ReportError(std::string_view text) override { errors_ += text; }
  const std::string& errors() const { return errors_; }
  // Makes the device fail from now on, with this errno.
  void FailWrites(int err) { write_error_ = err; }
  int WriteError() const override { return write_error_; }

  // Every line end written, for tests of line-oriented output that
  // scrolls off the 25 rows: the text of each finished line.
  const std::vector<std::string>& lines() const { return lines_; }
  void WriteLn() override;
  void Write(std::string_view bytes) override;
  void WriteGlyphs(std::string_view bytes) override;

 private:
  std::deque<int> keys_;
  std::string reported_, errors_;
  int write_error_ = 0;
  std::vector<std::string> lines_;
  std::string current_line_;
};

}  // namespace warden

#endif
