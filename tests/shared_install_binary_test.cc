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
  EXPECT_EQ(ReadFile(in.game() + "mail0.dat"), "warned\r\n");
  EXPECT_EQ(Run("ward-cfg", &out, &err), 0) << out << err;
  EXPECT_EQ(err, "");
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
  auto clean = [](const std::string& text) {
    return text.find_first_of("\x1b\x07") == std::string::npos;
  };
  std::string out, err;
  // A log directory that is not there, named with escapes.
  in.settings.SetLogPath(in.root() + "\x1b]0;pwned\x07/");
  in.WriteSettings();
  EXPECT_EQ(Run("statwrd", &out, &err), 3) << out;
  EXPECT_EQ(err, "statwrd: cannot create " + in.root() +
                     "?]0;pwned?/STATWRD.LOG: No such file or directory (error 3)\n");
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
    SetEnvironment("STATWARDEN_DIR", in.root() + "\x1b[2Jmissing\x9b");
    EXPECT_EQ(Run(program, &out, &err), 1) << program;
    EXPECT_EQ(err, program + ": STATWARDEN_DIR=" + in.root() +
                       "?[2Jmissing\x9b: No such file or directory\n");
    EXPECT_EQ(Run(program + " --help", &out, &err), 0) << program;
    EXPECT_NE(out.find("?[2Jmissing"), std::string::npos) << out;
    EXPECT_TRUE(clean(out)) << out;
    SetEnvironment("STATWARDEN_DIR", game);
    EXPECT_EQ(Run(program + " --help", &out, &err), 0) << program;
    EXPECT_NE(out.find("  " + in.root() + "g?[2J/ (STATWARDEN_DIR)"), std::string::npos) << out;
    EXPECT_TRUE(clean(out)) << out;
  }
}

}  // namespace
}  // namespace warden
