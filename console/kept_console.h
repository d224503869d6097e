// The console of a run whose standard output is a report (statwrd
// --json): nothing the program draws reaches the device. What it writes
// is kept as lines (its messages: a failure, a wait for a lock), for the
// report to carry; the lines for standard error go there as they would,
// and are kept too. The report itself goes to the real console at the end.
#ifndef STATWARDEN_CONSOLE_KEPT_CONSOLE_H_
#define STATWARDEN_CONSOLE_KEPT_CONSOLE_H_

#include <string>
#include <vector>

#include "console/console.h"

namespace warden {

class KeptConsole : public Console {
 public:
  explicit KeptConsole(Console& real) : real_(real) {}

  // Where the report goes.
  Console& real() { return real_; }
  // The lines written so far, CP437 as written, the unfinished one last;
  // empty lines left out.
  std::vector<std::string> lines() const;
  // The run-time error report, and the lines for standard error, as given.
  const std::string& reported() const { return reported_; }
  const std::vector<std::string>& errors() const { return errors_; }

  void Write(std::string_view bytes) override;
  void WriteGlyphs(std::string_view bytes) override { Write(bytes); }
  void WriteLn() override;
  void SetTextColor(int colour) override { fg_ = colour & 15; }
  void SetBackground(int colour) override { bg_ = colour & 7; }
  int TextColor() const override { return fg_; }
  int Background() const override { return bg_; }
  void ClearScreen() override {}
  void GotoXY(int, int) override {}
  int WhereX() const override { return static_cast<int>(current_.size()) + 1; }
  int WhereY() const override { return 1; }
  int ReadKey() override { return kEndOfKeys; }
  void Report(std::string_view text) override { reported_ += text; }
  void ReportError(std::string_view text) override;

 private:
  Console& real_;
  int fg_ = 7, bg_ = 0;
  std::vector<std::string> lines_;
  std::string current_;
  std::string reported_;
  std::vector<std::string> errors_;
};

}  // namespace warden

#endif
