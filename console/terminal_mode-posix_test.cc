#include "console/terminal_mode.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace warden {
namespace {

// A pseudo-terminal whose modes are watched and whose output is read.
class TerminalModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave_, 0);
    fcntl(master_, F_SETFL, O_NONBLOCK);
    ASSERT_EQ(tcgetattr(slave_, &before_), 0);
  }
  void TearDown() override {
    if (TerminalHeld()) ReleaseTerminal();
    close(slave_);
    close(master_);
  }
  std::string Sent() {
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = read(master_, buffer, sizeof buffer)) > 0) out.append(buffer, n);
    return out;
  }
  bool Raw() {
    termios now{};
    EXPECT_EQ(tcgetattr(slave_, &now), 0);
    return !(now.c_lflag & (ICANON | ECHO | ISIG | IEXTEN)) && !(now.c_iflag & (IXON | ICRNL));
  }
  bool AsBefore() {
    termios now{};
    EXPECT_EQ(tcgetattr(slave_, &now), 0);
    return now.c_lflag == before_.c_lflag && now.c_iflag == before_.c_iflag &&
           now.c_cc[VMIN] == before_.c_cc[VMIN];
  }

  int master_ = -1, slave_ = -1;
  termios before_{};
};

// The round a stop makes (lent, then taken again), and an ending signal's
// give-back, which a second signal must not repeat.
TEST_F(TerminalModeTest, HeldLentTakenAgainAndDroppedOnce) {
  ASSERT_TRUE(HoldTerminal(slave_, slave_));
  EXPECT_TRUE(TerminalHeld());
  EXPECT_FALSE(HoldTerminal(slave_, slave_));  // one at a time
  // The hold alone changes nothing and sends nothing.
  EXPECT_TRUE(AsBefore());
  EXPECT_EQ(Sent(), "");

  TakeTerminal();
  EXPECT_TRUE(Raw());
  EXPECT_EQ(Sent(), "\x1b[?1049h\x1b[?7l");

  LendTerminal();
  EXPECT_TRUE(AsBefore());
  EXPECT_EQ(Sent(), "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l");
  EXPECT_TRUE(TerminalHeld());
  TakeTerminal();
  EXPECT_TRUE(Raw());
  Sent();

  DropTerminal();
  EXPECT_FALSE(TerminalHeld());
  EXPECT_TRUE(AsBefore());
  EXPECT_EQ(Sent(), "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l");
  DropTerminal();
  EXPECT_EQ(Sent(), "");
}

// Released at the program's end, the terminal may be held again; one
// whose modes cannot be read (a pipe) still gets its screen taken and
// given back.
TEST_F(TerminalModeTest, ReleasedItMayBeHeldAgainAndAPipeGetsOnlyTheScreen) {
  ASSERT_TRUE(HoldTerminal(slave_, slave_));
  TakeTerminal();
  ReleaseTerminal();
  EXPECT_FALSE(TerminalHeld());
  EXPECT_TRUE(AsBefore());
  EXPECT_EQ(Sent(), "\x1b[?1049h\x1b[?7l\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l");

  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  ASSERT_TRUE(HoldTerminal(pipe_fds[0], slave_));
  TakeTerminal();
  EXPECT_TRUE(AsBefore());
  ReleaseTerminal();
  EXPECT_EQ(Sent(), "\x1b[?1049h\x1b[?7l\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l");
  close(pipe_fds[0]);
  close(pipe_fds[1]);
}

}  // namespace
}  // namespace warden
