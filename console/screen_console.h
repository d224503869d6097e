// A console drawn into the 80x25 screen model, as DOS draws its console:
// what the memory, terminal and scripted consoles share. Each adds where
// its keys come from and what becomes of the screen.
#ifndef STATWARDEN_CONSOLE_SCREEN_CONSOLE_H_
#define STATWARDEN_CONSOLE_SCREEN_CONSOLE_H_

#include <string_view>

#include "console/console.h"
#include "console/screen.h"

namespace warden {

class ScreenConsole : public Console {
 public:
  void Write(std::string_view bytes) override;
  void WriteGlyphs(std::string_view bytes) override;
  void WriteLn() override;
  void SetTextColor(int colour) override { screen_.set_fg(colour); }
  void SetBackground(int colour) override { screen_.set_bg(colour); }
  int TextColor() const override { return screen_.fg(); }
  int Background() const override { return screen_.bg(); }
  void ClearScreen() override { screen_.Clear(); }
  void GotoXY(int x, int y) override { screen_.GotoXY(x, y); }
  int WhereX() const override { return screen_.x(); }
  int WhereY() const override { return screen_.y(); }

  const Screen& screen() const { return screen_; }

 protected:
  Screen screen_;
};

}  // namespace warden

#endif
