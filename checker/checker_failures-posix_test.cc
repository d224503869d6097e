// The checker's failures on POSIX: its files replaced by symlinks, to
// nowhere or to another place; the descriptors a stopped run leaves.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "checker/checker_failures_testing.h"
#include "checker/checker_run.h"
#include "platform/file_system.h"
#include "tests/installation.h"

namespace warden {
namespace {

TEST_F(CheckerFailureTest, ErrorLogSymlinkIsReplacedNotFollowed) {
  WriteFile(in.root() + "victim", "keep me");
  ASSERT_EQ(symlink((in.root() + "victim").c_str(), (in.root() + "error.log").c_str()), 0);
  ASSERT_EQ(unlink((in.game() + "PLAYER.DAT").c_str()), 0);
  EXPECT_EQ(in.Run(), 1);
  EXPECT_EQ(ReadFile(in.root() + "victim"), "keep me");
  struct stat st;
  ASSERT_EQ(lstat((in.root() + "error.log").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(ReadFile(in.root() + "error.log"), in.game() + "player.dat Did Not Exist!\r\n");
}

TEST_F(CheckerFailureTest, PlayerFileThatCannotBeOpened) {
  ASSERT_EQ(unlink((in.game() + "PLAYER.DAT").c_str()), 0);
  MakeDir(in.root() + "elsewhere");
  ASSERT_EQ(symlink((in.root() + "elsewhere").c_str(), (in.game() + "PLAYER.DAT").c_str()), 0);
  EXPECT_EQ(in.Run(), 1);
  EXPECT_EQ(Line(1), "  The File: " + in.game() + "player.dat could not be found.");
  EXPECT_EQ(Line(2), "  Please correct this then try again!!");
  EXPECT_FALSE(Exists(in.game() + "PLAYER.DAX"));
  EXPECT_EQ(ReadFile(in.prog() + "STATWRD.DAT"), settings_before);
}

TEST_F(CheckerFailureTest, UnreadableTemplateSkipsTheWarningAndEndsWithOne) {
  ASSERT_EQ(unlink((in.prog() + "WARNMSG.DAT").c_str()), 0);
  ASSERT_EQ(symlink((in.root() + "gone").c_str(), (in.prog() + "WARNMSG.DAT").c_str()), 0);
  EXPECT_EQ(in.Run(), 1);
  EXPECT_EQ(Line(5), "File " + in.prog() + "WARNMSG.DAT is missing");
  EXPECT_FALSE(Exists(in.game() + "mail0.dat"));
  TestPlayer fixed = Installation::Cheater();
  fixed.hit_points_max = fixed.hit_points = 50;
  EXPECT_EQ(ReadFile(in.game() + "PLAYER.DAT"), PlayerBytes(fixed));
  EXPECT_EQ(Locks(), none);
  EXPECT_NE(ReadFile(in.prog() + "STATWRD.DAT"), settings_before);  // the run finished: dated
}

TEST_F(CheckerFailureTest, NewsFileThatCannotBeOpened) {
  MakeDir(in.root() + "elsewhere");
  ASSERT_EQ(symlink((in.root() + "elsewhere").c_str(), (in.game() + "LOGNOW.TXT").c_str()), 0);
  EXPECT_EQ(in.Run(), 1);
  EXPECT_EQ(Line(8), "  Unable to open/create file: " + in.game() + "LOGNOW.TXT.");
  EXPECT_EQ(Line(9), "  Please correct and try again.");
  EXPECT_EQ(in.console().lines().size(), 10u);
  EXPECT_EQ(Locks(), none);
  EXPECT_EQ(ReadFile(in.prog() + "STATWRD.DAT"), settings_before);
}

// The descriptors this process has open.
int OpenDescriptors() {
  int n = 0;
  for (const std::string& name : Entries("/proc/self/fd/")) n += name != ".";
  return n;
}

TEST_F(CheckerFailureTest, AStoppedRunLeavesNoDescriptorOpen) {
  // Stopped with the log and the player file open; the run's files close
  // themselves as the stop unwinds, and the directories go with the Files
  // that held them.
  ASSERT_EQ(unlink((in.prog() + "WARNMSG.DAT").c_str()), 0);
  int before = OpenDescriptors();
  {
    PosixFileSystem fs;
    in.UseFileSystem(fs);
    EXPECT_EQ(in.Run(), 1);
    in.NewPlatform();
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace
}  // namespace warden
