// Both programs on an installation that the members of a group share, as
// the package lays it out: root refused where others may write, a user
// outside the group told which group to join, and no byte of a name from a
// file or the environment reaching the terminal as a control code.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "host/shared_install.h"
#include "tests/installation.h"

namespace warden {
namespace {

constexpr gid_t kMembers = 4242;  // the installation's group; root is no member

class SharedInstallBinaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeDir(in.root() + "bin");
    std::filesystem::copy_file(STATWRD_BIN, in.root() + "bin/statwrd");
    std::filesystem::copy_file(WARD_CFG_BIN, in.root() + "bin/ward-cfg");
    in.TurnOnLogAndNews();
    in.WriteSettings();
    in.WriteTemplate("1warned\r\n");
    in.WritePlayers({Installation::Cheater()});
  }
  void TearDown() override { UnsetEnvironment("STATWARDEN_DIR"); }
  // Runs a program of bin/ on prog/ (through STATWARDEN_DIR, as the
  // package's built-in directory would), standard error apart and kept
  // outside the installation.
  int Run(const std::string& command, std::string* out, std::string* err,
          const std::string& prefix = "") {
    if (!getenv("STATWARDEN_DIR")) SetEnvironment("STATWARDEN_DIR", in.prog());
    std::string err_file = aside / "err";
    int code = RunCommand("cd " + in.root() + " && " + prefix + " " + Emulated("bin/" + command) +
                              " < " + aside / "keys" + " 2>" + err_file,
                          out);
    *err = ReadFile(err_file);
    unlink(err_file.c_str());
    return code;
  }
  void SetUpKeys() { WriteFile(aside / "keys", "Q"); }
  bool SkipUnlessRoot() {
    if (geteuid() != 0) return true;
    // The scratch directory's parents must be root's alone for a run to
    // be allowed at all.
    EXPECT_EQ(WritableByOthers(in.root()), "") << "TMPDIR is not root's alone";
    return false;
  }
  Installation in;
  ScratchDir aside;
};

TEST_F(SharedInstallBinaryTest, RootIsRefusedWhereOthersMayWriteBeforeAnyFileIsTouched) {
  if (SkipUnlessRoot()) GTEST_SKIP() << "needs root";
  SetUpKeys();
  std::string members = "the members of group " + GroupNameOf(kMembers);
  struct Case {
    std::string path;
    mode_t mode;
    uid_t owner;
    gid_t group;
    std::string shown;
  } cases[] = {
      {in.prog(), 02775, 0, kMembers, in.prog() + " may be written by " + members},
      {in.prog() + "STATWRD.DAT", 0664, 0, kMembers,
       in.prog() + "STATWRD.DAT may be written by " + members},
      {in.prog() + "WARNMSG.DAT", 0644, 65534, 0,
       in.prog() + "WARNMSG.DAT may be written by user " + UserNameOf(65534)},
  };
  for (const Case& c : cases) {
    struct stat was;
    ASSERT_EQ(stat(c.path.c_str(), &was), 0);
    ASSERT_EQ(chown(c.path.c_str(), c.owner, c.group), 0);
    ASSERT_EQ(chmod(c.path.c_str(), c.mode), 0);
    TreeState before = ReadTree(in.root());
    for (std::string command : {"statwrd", "statwrd --dry-run", "ward-cfg"}) {
      std::string program = command.substr(0, command.find(' '));
      std::string out, err;
      EXPECT_EQ(Run(command, &out, &err), 1) << command << " " << c.path;
      EXPECT_EQ(out, "") << command;
      EXPECT_EQ(err, program + ": not running as root: " + c.shown +
                         ", who could direct a root run at any file; run " + program +
                         " as a member of the installation's group instead (the package's "
                         "statwarden.service, or a member's crontab)\n")
          << command;
    }
    // Every file byte for byte, every name, inode and time as it was.
    EXPECT_EQ(TreeChanges(before, ReadTree(in.root())), "") << c.path;
    ASSERT_EQ(chown(c.path.c_str(), was.st_uid, was.st_gid), 0);
    ASSERT_EQ(chmod(c.path.c_str(), was.st_mode & 07777), 0);
  }
  // --help and --version still answer: they touch nothing.
  ASSERT_EQ(chown(in.prog().c_str(), 0, kMembers), 0);
  ASSERT_EQ(chmod(in.prog().c_str(), 02775), 0);
  std::string out, err;
  EXPECT_EQ(Run("statwrd --version", &out, &err), 0);
  EXPECT_EQ(out, "statwrd 1.5\n");
}

TEST_F(SharedInstallBinaryTest, RootRunsOnADirectoryOnlyRootMayWrite) {
  if (SkipUnlessRoot()) GTEST_SKIP() << "needs root";
  SetUpKeys();
  ASSERT_EQ(chmod(in.prog().c_str(), 0755), 0);
  std::string out, err;
  EXPECT_EQ(Run("statwrd", &out, &err), 0) << out << err;
  EXPECT_EQ(err, "");
  EXPECT_NE(out.find("Total Violations:   1"), std::string::npos) << out;
  EXPECT_EQ(ReadFile(in.game() + "MAIL0.DAT"), "warned\r\n");
  EXPECT_EQ(Run("ward-cfg", &out, &err), 0) << out << err;
  EXPECT_EQ(err, "");
}

// Root under umask 002 (a sysop's shell in a group's setup): what root
// makes in its own installation (the journal, undo/, the settings saved by
// either program) gets no group write, so its next run is not refused.
TEST_F(SharedInstallBinaryTest, RootUnderUmask002RunsTwiceInARow) {
  if (SkipUnlessRoot()) GTEST_SKIP() << "needs root";
  SetUpKeys();
  ASSERT_EQ(chmod(in.prog().c_str(), 0755), 0);
  std::string out, err;
  for (const char* command : {"statwrd", "ward-cfg", "statwrd", "statwrd --undo"}) {
    in.WritePlayers({Installation::Cheater()});
    EXPECT_EQ(Run(command, &out, &err, "umask 002;"), 0) << command << "\n" << out << err;
    EXPECT_EQ(err, "") << command;
  }
  EXPECT_EQ(WritableByOthers(in.prog()), "");
}

// The directories a run writes in, and every one on the way to them, are
// the installation's kind: a member who may replace one could put a link
// to any directory in its place mid-run. A sticky one on the way is safe,
// unless it is another user's.
TEST_F(SharedInstallBinaryTest, RootIsRefusedWhereOthersMayWriteTheGameOrLogDirectory) {
  if (SkipUnlessRoot()) GTEST_SKIP() << "needs root";
  SetUpKeys();
  // The game directory two below the scratch directory, apart from the
  // installation, so that no refusal of the installation's can answer.
  std::string bbs = in.root() + "bbs", game = bbs + "/lord/";
  MakeDir(bbs);
  MakeDir(game);
  for (const std::string& dir : {bbs, game}) ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
  std::filesystem::rename(in.game() + "PLAYER.DAT", game + "PLAYER.DAT");
  in.settings.SetGameDir(game);
  in.WriteSettings();
  // A run allowed, whose journal the undo below is refused on.
  std::string out, err;
  // The undo applies only to the very player file the run wrote, so it
  // stays in place: the allowed case's undo puts the run's cuts back.
  ASSERT_EQ(Run("statwrd", &out, &err), 0) << out << err;

  std::string members = "the members of group " + GroupNameOf(kMembers);
  struct Case {
    std::string path;  // what is changed
    mode_t mode;
    uid_t owner;
    std::string shown;  // "" where the run is allowed
  } cases[] = {
      {game, 02775, 0, game + " may be written by " + members},
      {bbs, 0775, 0, bbs + " may be written by " + members},
      {in.logs(), 0775, 0, in.logs() + " may be written by " + members},
      {game, 0755, 65534, game + " may be written by user " + UserNameOf(65534)},
      // Sticky: nobody can move root's directory out of it.
      {bbs, 01777, 0, ""},
  };
  for (const Case& c : cases) {
    struct stat was;
    ASSERT_EQ(stat(c.path.c_str(), &was), 0);
    ASSERT_EQ(chown(c.path.c_str(), c.owner, kMembers), 0);
    ASSERT_EQ(chmod(c.path.c_str(), c.mode), 0);
    std::string refusal = "statwrd: not running as root: " + c.shown +
                          ", who could direct a root run at any file; run statwrd as a member of "
                          "the installation's group instead (the package's statwarden.service, "
                          "or a member's crontab)\n";
    for (std::string command : {"statwrd --dry-run", "statwrd --undo", "statwrd"}) {
      TreeState before = ReadTree(in.root()), game_before = ReadTree(bbs);
      TreeState logs_before = ReadTree(in.logs());
      int code = Run(command, &out, &err);
      if (c.shown.empty()) {
        EXPECT_EQ(code, 0) << command << " " << c.path << out << err;
        EXPECT_EQ(err, "") << command;
        continue;
      }
      EXPECT_EQ(code, 1) << command << " " << c.path;
      EXPECT_EQ(err, refusal) << command;
      // The undo reads its journal first, under the settings' lock: the
      // game and log directories are untouched; a run touches nothing.
      if (command == "statwrd --undo") {
        EXPECT_EQ(TreeChanges(game_before, ReadTree(bbs)), "") << c.path;
        EXPECT_EQ(TreeChanges(logs_before, ReadTree(in.logs())), "") << c.path;
      } else {
        EXPECT_EQ(out, "") << command;
        EXPECT_EQ(TreeChanges(before, ReadTree(in.root())), "") << command << " " << c.path;
      }
    }
    ASSERT_EQ(chown(c.path.c_str(), was.st_uid, was.st_gid), 0);
    ASSERT_EQ(chmod(c.path.c_str(), was.st_mode & 07777), 0);
  }
}

TEST_F(SharedInstallBinaryTest, AUserOutsideTheGroupIsToldWhichGroupToJoin) {
  if (SkipUnlessRoot()) GTEST_SKIP() << "needs root";
  if (RunCommand("command -v setpriv > /dev/null") != 0) GTEST_SKIP() << "no setpriv";
  SetUpKeys();
  // The programs where the other user may run them; the package's
  // layout: root:GROUP 2775, the files group-writable.
  for (const std::string& path : {in.root(), in.root() + "bin"})
    ASSERT_EQ(chmod(path.c_str(), 0755), 0);
  for (const std::string& path :
       {in.prog(), in.prog() + "STATWRD.DAT", in.prog() + "WARNMSG.DAT"}) {
    ASSERT_EQ(chown(path.c_str(), 0, kMembers), 0);
    ASSERT_EQ(chmod(path.c_str(), path == in.prog() ? 02775 : 0664), 0);
  }
  TreeState before = ReadTree(in.prog());
  std::string join = "; join group " + GroupNameOf(kMembers) + " and log in again\n";
  std::string out, err;
  const std::string as_other = "setpriv --reuid=65534 --regid=65534 --clear-groups";
  EXPECT_EQ(Run("ward-cfg", &out, &err, as_other), 5) << out;
  EXPECT_EQ(err, "ward-cfg: cannot create " + in.prog() +
                     "STATWRD.DAX: Permission denied (error 5)" + join);
  // The checker's first file is its run lock.
  EXPECT_EQ(Run("statwrd", &out, &err, as_other), 1) << out;
  EXPECT_EQ(err, "statwrd: cannot create " + in.prog() +
                     "STATWRD.RUN: Permission denied (error 5)" + join);
  EXPECT_EQ(TreeChanges(before, ReadTree(in.prog())), "");
}

// A file of the run that is there but that the user may not use: its
// stderr line says so, with the right missing, the file's owner, group
// and mode, and what gives the right; the game's own words on standard
// output stay as they are.
TEST_F(SharedInstallBinaryTest, AFileThereButNotUsableSaysWhichRightIsMissing) {
  if (SkipUnlessRoot()) GTEST_SKIP() << "needs root to run as another user";
  if (RunCommand("command -v setpriv > /dev/null") != 0) GTEST_SKIP() << "no setpriv";
  SetUpKeys();
  constexpr uid_t kUser = 65534;
  const std::string user = UserNameOf(kUser), group = GroupNameOf(kMembers);
  const std::string outsider = "setpriv --reuid=65534 --regid=65534 --clear-groups";
  const std::string member = "setpriv --reuid=65534 --regid=65534 --groups=4242";
  WriteFile(in.game() + "mail0.dat", "old mail\r\n");
  WriteFile(in.logs() + "STATWRD.LOG", "old log\r\n");
  WriteFile(in.game() + "LOGNOW.TXT", "old news\r\n");
  for (const std::string& path : {in.root(), in.root() + "bin"})
    ASSERT_EQ(chmod(path.c_str(), 0755), 0);
  const std::string join = "join group " + group + " and log in again";
  const std::string players = in.game() + "PLAYER.DAT";
  struct Case {
    std::string file;
    mode_t mode;
    uid_t owner;  // the group is kMembers
    std::string who, mode_text, missing, what_to_do;
    int code;
    std::string shown;  // the game's words on standard output, as they were
  } cases[] = {
      {players, 0644, 0, outsider, "rw-r--r--", "write",
       join + ", and have its owner or root chmod g+w " + players, 1,
       "  The File: " + in.game() + "player.dat could not be found."},
      {players, 0664, 0, outsider, "rw-rw-r--", "write", join, 1, "could not be found."},
      {players, 0644, 0, member, "rw-r--r--", "write",
       "have its owner or root chmod g+w " + players, 1, "could not be found."},
      {players, 0444, kUser, outsider, "r--r--r--", "write", "chmod u+w " + players, 1,
       "could not be found."},
      {in.game() + "mail0.dat", 0644, 0, outsider, "rw-r--r--", "write",
       join + ", and have its owner or root chmod g+w " + in.game() + "mail0.dat", 5,
       "Runtime error 005"},
      {in.logs() + "STATWRD.LOG", 0640, 0, member, "rw-r-----", "write",
       "have its owner or root chmod g+w " + in.logs() + "STATWRD.LOG", 5, "Runtime error 005"},
      {in.game() + "LOGNOW.TXT", 0600, 0, outsider, "rw-------", "read and write",
       join + ", and have its owner or root chmod g+rw " + in.game() + "LOGNOW.TXT", 1,
       "  Unable to open/create file: " + in.game() + "LOGNOW.TXT."},
      {in.prog() + "STATWRD.DAT", 0220, 0, member, "-w--w----", "read",
       "have its owner or root chmod g+r " + in.prog() + "STATWRD.DAT", 5, "Runtime error 005"},
  };
  for (const Case& c : cases) {
    // Everything else is the user's own.
    for (const std::string& dir : {in.prog(), in.game(), in.logs()}) {
      ASSERT_EQ(chown(dir.c_str(), kUser, kUser), 0);
      for (const std::string& name : Entries(dir))
        ASSERT_EQ(chown((dir + name).c_str(), kUser, kUser), 0);
    }
    ASSERT_EQ(chown(c.file.c_str(), c.owner, kMembers), 0);
    ASSERT_EQ(chmod(c.file.c_str(), c.mode), 0);
    std::string before = ReadFile(c.file);
    std::string out, err;
    EXPECT_EQ(Run("statwrd", &out, &err, c.who), c.code) << c.file << "\n" << out;
    std::string owner = c.owner == 0 ? UserNameOf(0) : user;
    std::string hint = c.file + " is there (owner " + owner + ", group " + group + ", " +
                       c.mode_text + ") but you (user " + user + ") may not " + c.missing +
                       " it: " + c.what_to_do + "\n";
    // One line, ending with what to do.
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    EXPECT_GE(err.size(), hint.size()) << err;
    EXPECT_EQ(err.substr(err.size() < hint.size() ? 0 : err.size() - hint.size()), hint)
        << c.file << " " << std::oct << c.mode;
    EXPECT_NE(out.find(c.shown), std::string::npos) << out;
    ASSERT_EQ(chmod(c.file.c_str(), 0644), 0);
    EXPECT_EQ(ReadFile(c.file), before) << c.file;
  }
}

TEST_F(SharedInstallBinaryTest, TheEditorReadsNoSettingsThroughASymlink) {
  SetUpKeys();
  // Another user's settings, or a file of ours that is no settings at all:
  // neither is read, nor replaced by defaults, nor written through.
  WriteFile(aside / "theirs", in.SettingsBytes());
  for (const std::string& target : {aside / "theirs", aside / "nothing-there"}) {
    ASSERT_EQ(unlink((in.prog() + "STATWRD.DAT").c_str()), 0);
    ASSERT_EQ(symlink(target.c_str(), (in.prog() + "STATWRD.DAT").c_str()), 0);
    std::string out, err;
    EXPECT_EQ(Run("ward-cfg", &out, &err), 5) << target;
    EXPECT_EQ(err, "ward-cfg: cannot open " + in.prog() +
                       "STATWRD.DAT: a symbolic link, not followed: it could point this run at "
                       "another user's file (error 5)\n")
        << target;
    EXPECT_EQ(ReadFile(aside / "theirs"), in.SettingsBytes());
    EXPECT_FALSE(Exists(aside / "nothing-there"));
    EXPECT_EQ(Entries(in.prog()), (std::vector<std::string>{"STATWRD.DAT", "WARNMSG.DAT"}));
    struct stat link;
    EXPECT_TRUE(lstat((in.prog() + "STATWRD.DAT").c_str(), &link) == 0 && S_ISLNK(link.st_mode));
  }
}

TEST_F(SharedInstallBinaryTest, ControlBytesOfSettingsPathsAndTheDirectoryNeverReachTheTerminal) {
  SetUpKeys();
  // No ESC, no BEL, and no CSI of either form: a raw 0x9B, or the C1
  // control U+009B (C2 9B) in UTF-8.
  auto clean = [](const std::string& text) {
    return text.find_first_of("\x1b\x07\x9b") == std::string::npos;
  };
  std::string out, err;
  // A log directory that is not there, named with escapes; a CP437 glyph
  // and a UTF-8 letter, which a terminal shows, stay.
  in.settings.SetLogPath(in.root() +
                         "\x1b]0;pwned\x07\xc2\x9b"
                         "2J\x9b"
                         "2J\xc3\xa9\x82/");
  in.WriteSettings();
  EXPECT_EQ(Run("statwrd", &out, &err), 3) << out;
  EXPECT_EQ(err,
            "statwrd: cannot create " + in.root() +
                "?]0;pwned??2J?2J\xc3\xa9?/STATWRD.LOG: No such file or directory (error 3)\n");
  // A game directory that is there, whose mail file cannot be made.
  std::string game = in.root() + "g\x1b[2J/";
  MakeDir(game);
  std::filesystem::copy_file(in.game() + "PLAYER.DAT", game + "PLAYER.DAT");
  MakeDir(game + "mail0.dat");
  in.settings.SetLogPath("");
  in.settings.SetGameDir(game);
  in.WriteSettings();
  EXPECT_EQ(Run("statwrd", &out, &err), 5) << out;
  EXPECT_EQ(err,
            "statwrd: cannot create " + in.root() + "g?[2J/mail0.dat: Is a directory (error 5)\n");
  EXPECT_TRUE(clean(out)) << out;

  // STATWARDEN_DIR: the error line, and --help, whether it is there or not.
  for (std::string program : {"statwrd", "ward-cfg"}) {
    SetEnvironment("STATWARDEN_DIR", in.root() +
                                         "\x1b[2Jmissing\x9b"
                                         "2J\xc2\x9b"
                                         "2J");
    EXPECT_EQ(Run(program, &out, &err), 1) << program;
    EXPECT_EQ(err, program + ": STATWARDEN_DIR=" + in.root() +
                       "?[2Jmissing?2J?2J: No such file or directory\n");
    EXPECT_EQ(Run(program + " --help", &out, &err), 0) << program;
    EXPECT_NE(out.find("?[2Jmissing?2J?2J"), std::string::npos) << out;
    EXPECT_TRUE(clean(out)) << out;
    SetEnvironment("STATWARDEN_DIR", game);
    EXPECT_EQ(Run(program + " --help", &out, &err), 0) << program;
    EXPECT_NE(out.find("  " + in.root() + "g?[2J/ (STATWARDEN_DIR)"), std::string::npos) << out;
    EXPECT_TRUE(clean(out)) << out;
  }
}

// A stale lock of another user in a sticky game directory (a game
// directory shared like /tmp): the run cannot delete it, waits for it and
// stops, exit 1; the dry run says so beforehand with the same code.
TEST_F(SharedInstallBinaryTest, AStaleLockThatCannotBeRemovedFailsTheDryRunAsTheRun) {
  if (SkipUnlessRoot()) GTEST_SKIP() << "needs root to run as other users";
  if (RunCommand("command -v setpriv > /dev/null") != 0) GTEST_SKIP() << "no setpriv";
  SetUpKeys();
  for (const std::string& path : {in.root(), in.root() + "bin"})
    ASSERT_EQ(chmod(path.c_str(), 0755), 0);
  ASSERT_EQ(RunCommand("chown -R 65534:65534 " + in.prog() + " " + in.logs() + " " + in.game()), 0);
  ASSERT_EQ(chown(in.game().c_str(), 0, 0), 0);
  ASSERT_EQ(chmod(in.game().c_str(), 01777), 0);
  const std::string lock = in.game() + "PLAYER.DAX";
  ASSERT_EQ(RunCommand("setpriv --reuid=65533 --regid=65533 --clear-groups touch " + lock), 0);
  const std::string as_user = "setpriv --reuid=65534 --regid=65534 --clear-groups";
  std::string out, err;
  EXPECT_EQ(Run("statwrd --dry-run", &out, &err, as_user), 1) << out << err;
  EXPECT_NE(out.find("WOULD FAIL: take over the lock " + lock +
                     ": it is there now and could not be removed as stale: Operation not "
                     "permitted"),
            std::string::npos)
      << out;
  TreeState before = ReadTree(in.game());
  EXPECT_EQ(Run("statwrd", &out, &err, as_user), 1) << out << err;
  EXPECT_NE(out.find("is locked by another program!"), std::string::npos) << out;
  EXPECT_EQ(err, "statwrd: " + in.game() + "PLAYER.DAT is locked: its lock file " + lock +
                     " could not be removed as stale (Operation not permitted); have its owner "
                     "or root delete it if no program holds it\n");
  EXPECT_EQ(TreeChanges(before, ReadTree(in.game())), "");
  // Without the other user's lock there is nothing to forecast.
  ASSERT_EQ(unlink(lock.c_str()), 0);
  EXPECT_EQ(Run("statwrd --dry-run", &out, &err, as_user), 0) << out << err;
}

}  // namespace
}  // namespace warden
