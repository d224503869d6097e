// The editor run from a script: standard input is not a terminal, so the
// keys are its bytes (decoded as a terminal's would be), the screens are
// drawn into the screen model only, and at the end the final screen is
// printed as text. The end of the input before Q ends the run as Ctrl-C.
#ifndef STATWARDEN_CONSOLE_SCRIPTED_CONSOLE_H_
#define STATWARDEN_CONSOLE_SCRIPTED_CONSOLE_H_

#include <string_view>

#include "console/key_decoder.h"
#include "console/screen_console.h"

namespace warden {

class ScriptedConsole : public ScreenConsole {
 public:
  ScriptedConsole(int in_fd, int out_fd);

  int ReadKey() override;
  // Prints the screen: 25 lines of UTF-8, trailing blanks removed. Once.
  void Finish() override;
  void Report(std::string_view text) override;
  int WriteError() const override { return write_error_; }

 private:
  int out_fd_;
  FdByteSource source_;
  KeyDecoder decoder_;
  bool finished_ = false;
  int write_error_ = 0;
};

}  // namespace warden

#endif
