// Files planted by someone else in the places the checker uses: symlinks,
// FIFOs, directories, and names full of escape sequences. Nothing may hang,
// nothing outside the installation may be written, and the terminal sees no
// escape sequence but ours.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "host/halt.h"
#include "support/locks.h"
#include "tests/installation.h"

namespace warden {
namespace {

class HostileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    in.TurnOnLogAndNews();
    in.WriteSettings();
    in.WriteTemplate("1warned\r\n");
    in.WritePlayers({Installation::Cheater()});
    players = ReadFile(in.game() + "PLAYER.DAT");
    WriteFile(outside / "victim", "outside");
  }
  void Plant(const std::string& where, const std::string& target) {
    unlink(where.c_str());
    ASSERT_EQ(symlink(target.c_str(), where.c_str()), 0);
  }
  Installation in;
  ScratchDir outside;
  std::string players;
};

TEST_F(HostileTest, PlayerFileSymlinkIsNotWrittenThrough) {
  WriteFile(outside / "victim", players);
  Plant(in.game() + "PLAYER.DAT", outside / "victim");
  EXPECT_EQ(in.Run(), 1);
  EXPECT_EQ(in.console().lines()[1], "  The File: " + in.game() + "player.dat could not be found.");
  EXPECT_EQ(ReadFile(outside / "victim"), players);
}

TEST_F(HostileTest, FifosInPlaceOfFilesDoNotHang) {
  ASSERT_EQ(unlink((in.prog() + "WARNMSG.DAT").c_str()), 0);
  ASSERT_EQ(mkfifo((in.prog() + "WARNMSG.DAT").c_str(), 0666), 0);
  ASSERT_EQ(mkfifo((in.game() + "mail0.dat").c_str(), 0666), 0);
  EXPECT_EQ(in.Run(), 1);
  EXPECT_EQ(in.console().lines()[5].substr(0, 5), "File ");

  Installation other;
  other.WriteSettings();
  ASSERT_EQ(mkfifo((other.game() + "PLAYER.DAT").c_str(), 0666), 0);
  EXPECT_EQ(other.Run(), 1);
  EXPECT_EQ(other.console().lines()[1], "  The File: " + other.game() + "player.dat could not be found.");
}

TEST_F(HostileTest, MailNewsAndLogSymlinksAreNotWrittenThrough) {
  Plant(in.game() + "mail0.dat", outside / "victim");
  EXPECT_NE(in.Run(), 0);
  EXPECT_EQ(ReadFile(outside / "victim"), "outside");

  for (const std::string& name : {in.game() + "LOGNOW.TXT", in.logs() + "STATWRD.LOG"}) {
    Installation again;
    again.TurnOnLogAndNews();
    again.WriteSettings();
    again.WritePlayers({});
    std::string target = outside / ("victim-" + std::to_string(name.size()));
    WriteFile(target, "outside");
    Plant(name == in.game() + "LOGNOW.TXT" ? again.game() + "LOGNOW.TXT" : again.logs() + "STATWRD.LOG", target);
    EXPECT_NE(again.Run(), 0) << name;
    EXPECT_EQ(ReadFile(target), "outside") << name;
  }
}

// Another user of a shared installation points its files at one of ours:
// nothing is read through the link, and standard error says why.
TEST_F(HostileTest, ATemplateThatIsASymlinkIsNotRead) {
  WriteFile(outside / "secret", "1secret line one\r\n1secret line two\r\n");
  Plant(in.prog() + "WARNMSG.DAT", outside / "secret");
  const std::string line = "statwrd: cannot open " + in.prog() +
                           "WARNMSG.DAT: a symbolic link, not followed: it could point this run "
                           "at another user's file (error 5)\n";
  EXPECT_EQ(in.DryRun(), 1);
  EXPECT_EQ(in.Lines().find("secret"), std::string::npos) << in.Lines();
  EXPECT_NE(in.Lines().find("WARNMSG.DAT cannot be read (error 5)"), std::string::npos);
  EXPECT_EQ(in.console().errors(), line);

  in.NewPlatform();
  EXPECT_EQ(in.Run(), 1);
  EXPECT_EQ(in.console().lines()[5], "File " + in.prog() + "WARNMSG.DAT is missing");
  EXPECT_EQ(in.console().errors(),
            line.substr(0, line.size() - 1) + "; this player got no warning\n");
  EXPECT_EQ(in.Lines().find("secret"), std::string::npos);
  EXPECT_EQ(ReadFile(in.logs() + "STATWRD.LOG").find("secret"), std::string::npos);
  EXPECT_FALSE(Exists(in.game() + "MAIL0.DAT"));  // nothing was sent
  EXPECT_EQ(ReadFile(outside / "secret"), "1secret line one\r\n1secret line two\r\n");
}

TEST_F(HostileTest, SettingsThatAreASymlinkAreNotRead) {
  // Settings of the planter's choice: logging into a directory of his.
  Installation planted;
  planted.TurnOnLogAndNews();
  planted.WriteSettings();
  std::string settings = ReadFile(planted.prog() + "STATWRD.DAT");
  Plant(in.prog() + "STATWRD.DAT", planted.prog() + "STATWRD.DAT");
  // The lock of the settings comes and goes in prog/; nothing else changes.
  TreeState game = ReadTree(in.game()), logs = ReadTree(in.logs());
  TreeState theirs = ReadTree(planted.root());
  std::vector<std::string> prog = Entries(in.prog());
  EXPECT_EQ(in.Run(), 5);
  EXPECT_EQ(in.console().reported(), "Runtime error 005 at 0000:0000.\n");
  EXPECT_EQ(in.console().errors(),
            "statwrd: cannot open " + in.prog() +
                "STATWRD.DAT: a symbolic link, not followed: it could point this run at another "
                "user's file (error 5)\n");
  EXPECT_EQ(TreeChanges(game, ReadTree(in.game())), "");
  EXPECT_EQ(TreeChanges(logs, ReadTree(in.logs())), "");
  EXPECT_EQ(Entries(in.prog()), prog);
  EXPECT_EQ(TreeChanges(theirs, ReadTree(planted.root())), "");
  EXPECT_EQ(ReadFile(planted.prog() + "STATWRD.DAT"), settings);
}

TEST_F(HostileTest, LockNamesThatAreSymlinksFifosOrDirectories) {
  // A symlink or a FIFO in a lock's place is a lock: waited for, then
  // removed as stale; its target is never touched.
  Plant(in.game() + "PLAYER.DAX", outside / "victim");
  ASSERT_EQ(mkfifo((in.game() + "LOGNOW.TXX").c_str(), 0666), 0);
  EXPECT_EQ(in.Run(), 0) << in.Lines();
  EXPECT_EQ(ReadFile(outside / "victim"), "outside");
  EXPECT_FALSE(Exists(in.game() + "PLAYER.DAX"));
  EXPECT_FALSE(Exists(in.game() + "LOGNOW.TXX"));

  // A directory cannot be a lock: the run stops with an error, no hang.
  Installation again;
  again.WriteSettings();
  again.WritePlayers({});
  MakeDir(again.game() + "PLAYER.DAX");
  EXPECT_NE(again.Run(), 0);
  EXPECT_NE(again.Run(), 0);
}

TEST_F(HostileTest, EscapeSequencesInNamesAndTemplatesStayData) {
  std::filesystem::copy_file(STATWRD_BIN, in.prog() + "statwrd");
  TestPlayer p;
  p.name = "\x1b]0;pwned\x07\x1b[2J\x9b";
  p.hit_points_max = 70;
  in.WritePlayers({p, TestPlayer()});  // one in two breaks the layout: not foreign
  in.WriteTemplate("1\x1b[31mred |CH\x1a\r\n");
  std::string out;
  ASSERT_EQ(RunCommand("cd " + in.root() + " && " + Emulated("./prog/statwrd"), &out), 0) << out;
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
  EXPECT_EQ(out.find('\x07'), std::string::npos);
  EXPECT_NE(out.find("←]0;pwned•←[2J¢"), std::string::npos) << out;
  std::string log = ReadFile(in.logs() + "STATWRD.LOG");
  EXPECT_NE(log.find("?]0;pwned??[2J\x9b"), std::string::npos);
  // The template's line ends at its Ctrl-Z; the mail keeps its escape as data.
  EXPECT_EQ(ReadFile(in.game() + "MAIL0.DAT"), "\x1b[31mred 50\r\n");
}

TEST(LockRelease, LeavesTheLockOfAProgramThatTookItOver) {
  ScratchDir dir;
  TestPlatform t(dir.path());
  std::string data = dir / "PLAYER.DAT";
  LockFile(t.platform, data, false);
  ASSERT_TRUE(Exists(dir / "PLAYER.DAX"));
  // Another program found our lock stale, deleted it and made its own.
  // Theirs is a file of its own: a takeover comes at least 0.45 s later,
  // so its time is not ours. Made again until the file system's clock,
  // which ticks coarser than ours, has moved on.
  std::string lock = dir / "PLAYER.DAX";
  auto ours = std::filesystem::last_write_time(lock);
  bool theirs = false;
  for (int i = 0; i < 1000000 && !theirs; ++i) {
    ASSERT_EQ(unlink(lock.c_str()), 0);
    WriteFile(lock, "");
    theirs = std::filesystem::last_write_time(lock) != ours;
  }
  ASSERT_TRUE(theirs) << "the file system's clock never moved past our lock's time";
  UnlockFile(t.platform, data);
  EXPECT_TRUE(Exists(dir / "PLAYER.DAX"));
  // A lock we hold ourselves is released.
  TestPlatform u(dir.path());
  ASSERT_EQ(unlink((dir / "PLAYER.DAX").c_str()), 0);
  LockFile(u.platform, dir / "player.dat", false);
  UnlockFile(u.platform, data);
  EXPECT_FALSE(Exists(dir / "PLAYER.DAX"));
}

}  // namespace
}  // namespace warden
