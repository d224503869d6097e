/*
 * Runs the static WantsColour over a table of terminal, NO_COLOR and TERM values, so no console
 * object or descriptor is needed.
 */
#include "console/line_console.h"

#include <gtest/gtest.h>

namespace warden {
namespace {

TEST(LineConsoleTest, ColoursOnlyATerminalThatTakesThem) {
  struct {
    bool terminal;
    const char* no_colour;
    const char* term;
    bool colour;
  } cases[] = {
      {true, nullptr, "xterm-256color", true},
      {true, nullptr, "linux", true},
      {true, "", "xterm", true},  // an empty NO_COLOR asks for nothing
      {true, "1", "xterm", false},
      {true, nullptr, "dumb", false},
      {true, nullptr, nullptr, false},
      {true, nullptr, "", false},
      {false, nullptr, "xterm", false},
      {false, nullptr, nullptr, false},
  };
  // A null value is printed as (unset), which keeps it apart in a failure message from a variable
  // that is set but empty.
  for (const auto& c : cases)
    EXPECT_EQ(LineConsole::WantsColour(c.terminal, c.no_colour, c.term), c.colour)
        << c.terminal << " NO_COLOR=" << (c.no_colour ? c.no_colour : "(unset)")
        << " TERM=" << (c.term ? c.term : "(unset)");
}

}  // namespace
}  // namespace warden
