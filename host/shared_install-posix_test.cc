// Who may write an installation, and the group a refused user is to join,
// on real directories. Most cases need root (to give files to other users
// and groups) and are skipped without it.
#include "host/shared_install.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/scratch_dir.h"

namespace warden {
namespace {

constexpr uid_t kOtherUser = 65534;
constexpr gid_t kOtherGroup = 4242;  // none of root's groups

class SharedInstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give files to other users";
    // The scratch directory's own parents must be root's alone, or every
    // case would name them.
    ASSERT_EQ(WritableByOthers(scratch.path()), "") << "TMPDIR is not root's alone";
    dir = scratch / "sw/";
    MakeDir(dir);
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    WriteFile(dir + "STATWRD.DAT", "settings");
    WriteFile(dir + "WARNMSG.DAT", "1warned\r\n");
    MakeDir(dir + "undo");
    ASSERT_EQ(chmod((dir + "undo").c_str(), 0755), 0);
    WriteFile(dir + "undo/STATWRD-20261222-140509.UND", "journal");
  }
  ScratchDir scratch;
  std::string dir;
};

TEST_F(SharedInstallTest, ADirectoryOnlyRootMayWriteIsRootsToRunOn) {
  EXPECT_EQ(WritableByOthers(dir), "");
  EXPECT_EQ(RootRunRefusal("statwrd", dir), "");
  // A sticky directory above it (as /tmp) cannot lose root's directory.
  std::string sticky = scratch / "sticky/";
  MakeDir(sticky);
  ASSERT_EQ(chmod(sticky.c_str(), 01777), 0);
  MakeDir(sticky + "sw");
  EXPECT_EQ(WritableByOthers(sticky + "sw/"), "");
}

TEST_F(SharedInstallTest, WhatOthersMayWriteIsNamedWithWhoMay) {
  std::string group = "the members of group " + GroupNameOf(kOtherGroup);
  std::string user = "user " + UserNameOf(kOtherUser);
  struct Case {
    std::string path;  // what is changed
    mode_t mode;
    uid_t owner;
    gid_t group;
    std::string writers;
  } cases[] = {
      {dir, 02775, 0, kOtherGroup, group},
      {dir, 0757, 0, 0, "every user"},
      {dir, 0755, kOtherUser, 0, user},
      {dir + "STATWRD.DAT", 0664, 0, kOtherGroup, group},
      {dir + "WARNMSG.DAT", 0644, kOtherUser, 0, user},
      {dir + "WARNMSG.DAT", 0646, 0, 0, "every user"},
      // A planted journal would have a root undo write what it says.
      {dir + "undo", 02775, 0, kOtherGroup, group},
      {dir + "undo/STATWRD-20261222-140509.UND", 0644, kOtherUser, 0, user},
      {scratch.path(), 0775, 0, kOtherGroup, group},  // above: it could move sw away
  };
  for (const Case& c : cases) {
    struct stat before;
    ASSERT_EQ(stat(c.path.c_str(), &before), 0);
    ASSERT_EQ(chown(c.path.c_str(), c.owner, c.group), 0);
    ASSERT_EQ(chmod(c.path.c_str(), c.mode), 0);
    std::string shown = c.path == scratch.path() ? c.path.substr(0, c.path.size() - 1) : c.path;
    EXPECT_EQ(WritableByOthers(dir), shown + " may be written by " + c.writers) << c.path;
    ASSERT_EQ(chown(c.path.c_str(), before.st_uid, before.st_gid), 0);
    ASSERT_EQ(chmod(c.path.c_str(), before.st_mode & 07777), 0);
  }
  EXPECT_EQ(WritableByOthers(dir), "");
}

TEST_F(SharedInstallTest, EverySpellingOfTheTwoFilesCounts) {
  ASSERT_EQ(unlink((dir + "WARNMSG.DAT").c_str()), 0);
  WriteFile(dir + "warnmsg.dat", "1warned\r\n");
  WriteFile(dir + "other.dat", "");
  ASSERT_EQ(chown((dir + "other.dat").c_str(), kOtherUser, 0), 0);
  EXPECT_EQ(WritableByOthers(dir), "");  // not a file the programs read
  ASSERT_EQ(chown((dir + "warnmsg.dat").c_str(), kOtherUser, 0), 0);
  EXPECT_EQ(WritableByOthers(dir),
            dir + "warnmsg.dat may be written by user " + UserNameOf(kOtherUser));
}

TEST_F(SharedInstallTest, ALinkOnTheWayIsItsOwnersToReplace) {
  std::string sticky = scratch / "sticky/";
  MakeDir(sticky);
  ASSERT_EQ(chmod(sticky.c_str(), 01777), 0);
  std::string link = sticky + "link";
  ASSERT_EQ(symlink(dir.c_str(), link.c_str()), 0);
  EXPECT_EQ(WritableByOthers(link + "/"), "");
  ASSERT_EQ(lchown(link.c_str(), kOtherUser, 0), 0);
  EXPECT_EQ(WritableByOthers(link + "/"),
            link + " may be written by user " + UserNameOf(kOtherUser));
}

TEST_F(SharedInstallTest, TheRefusalSaysWhyAndWhatToDoInstead) {
  ASSERT_EQ(chown(dir.c_str(), 0, kOtherGroup), 0);
  ASSERT_EQ(chmod(dir.c_str(), 02775), 0);
  EXPECT_EQ(RootRunRefusal("ward-cfg", dir),
            "ward-cfg: not running as root: " + dir + " may be written by the members of group " +
                GroupNameOf(kOtherGroup) +
                ", who could direct a root run at any file; run ward-cfg as a member of the "
                "installation's group instead (the package's statwarden.service, or a member's "
                "crontab)");
  // Control bytes of the directory's name do not reach the terminal.
  std::string odd = scratch / "sw\x1b[2J/";
  MakeDir(odd);
  ASSERT_EQ(chmod(odd.c_str(), 0777), 0);
  std::string refusal = RootRunRefusal("statwrd", odd);
  EXPECT_NE(refusal.find(scratch / "sw?[2J/ may be written by every user"), std::string::npos)
      << refusal;
  EXPECT_EQ(refusal.find('\x1b'), std::string::npos);
}

TEST_F(SharedInstallTest, TheGroupToJoinIsTheOneThatWouldHelp) {
  std::string join = "join group " + GroupNameOf(kOtherGroup) + " and log in again";
  // Root is no member of kOtherGroup and owns nothing below.
  ASSERT_EQ(chown(dir.c_str(), kOtherUser, kOtherGroup), 0);
  struct Case {
    mode_t dir_mode;
    std::string name;
    int err;
    std::string hint;
  } cases[] = {
      {02775, "STATWRD.DAX", EACCES, join},  // a new file in the group's directory
      {02770, "STATWRD.DAT", EACCES, join}, {02775, "STATWRD.DAX", EPERM, join},
      {02775, "STATWRD.DAX", ENOENT, ""},  // no permission failure
      {0755, "STATWRD.DAX", EACCES, ""},   // the group may do no more than others
      {02777, "STATWRD.DAX", EACCES, ""},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(chmod(dir.c_str(), c.dir_mode), 0);
    EXPECT_EQ(JoinGroupHint(dir + c.name, c.err), c.hint) << c.name << " " << c.err;
  }
  // The file's own group, where it is there and the directory's is no help.
  ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
  ASSERT_EQ(chown((dir + "STATWRD.DAT").c_str(), kOtherUser, kOtherGroup), 0);
  ASSERT_EQ(chmod((dir + "STATWRD.DAT").c_str(), 0664), 0);
  EXPECT_EQ(JoinGroupHint(dir + "STATWRD.DAT", EACCES), join);
  // A group of this process's: joining it again is no answer.
  ASSERT_EQ(chown((dir + "STATWRD.DAT").c_str(), kOtherUser, getegid()), 0);
  EXPECT_EQ(JoinGroupHint(dir + "STATWRD.DAT", EACCES), "");
}

}  // namespace
}  // namespace warden
