// The undo in a shared installation, on POSIX users and modes: journals
// planted by another user, and the files the programs make there without
// group write whatever the umask.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "checker/undo_journal.h"
#include "checker/undo_run.h"
#include "checker/undo_run_testing.h"
#include "tests/installation.h"

namespace warden {
namespace {

// Journals planted in undo/ by another user: a process of a scratch uid
// (setpriv, when the tests run as root) copies them in, as a member of a
// shared installation could.
class PlantedJournalTest : public UndoTest {
 protected:
  static constexpr unsigned kOther = 65534;
  bool CannotPlant() { return geteuid() != 0 || RunCommand("command -v setpriv > /dev/null") != 0; }
  // The undo/ of a shared installation: the members may add names, and
  // only a name's owner may take it away.
  void OpenUndoDir() {
    MakeDir(undo_dir());
    ASSERT_EQ(chmod(undo_dir().c_str(), 01777), 0);
    ASSERT_EQ(chmod(in.root().c_str(), 0755), 0);
    ASSERT_EQ(chmod(aside.path().c_str(), 0755), 0);
  }
  // The bytes put into undo/name by the other user.
  void Plant(const std::string& name, const std::string& bytes) {
    WriteFile(aside / "planted", bytes);
    ASSERT_EQ(chmod((aside / "planted").c_str(), 0644), 0);
    ASSERT_EQ(RunCommand("setpriv --reuid=" + std::to_string(kOther) +
                         " --regid=" + std::to_string(kOther) + " --clear-groups cp " +
                         aside / "planted" + " " + undo_dir() + name),
              0);
    struct stat st;
    ASSERT_EQ(stat((undo_dir() + name).c_str(), &st), 0);
    ASSERT_EQ(st.st_uid, kOther);
  }
  // A journal whose "before" for Bob has every statistic at 32767, its
  // image Bob as the run left him: what the attack of a member looks like.
  std::string Forged(const DateTime& started) {
    struct stat st;
    EXPECT_EQ(stat(players().c_str(), &st), 0);
    JournalHead head;
    head.started = started;
    head.sequence = 99;
    head.record_size = 236;
    head.device = st.st_dev;
    head.inode = st.st_ino;
    head.size = static_cast<uint64_t>(st.st_size);
    head.game_dir = in.game();
    head.player_path = players();
    std::string bob = Record(ReadFile(players()), 0);
    std::string cheat = bob;
    for (int offset : {78, 119, 117, 121, 210, 105, 107}) PutLe16(cheat, offset, 32767);
    std::string bytes = EncodeHead(head) + EncodeEntry({0, cheat, {bob}});
    return bytes + EncodeClosingMark(bytes, 1);
  }
  ScratchDir aside;
};

TEST_F(PlantedJournalTest, AnotherUsersJournalIsListedWithItsOwnerAndAppliedOnlyWithFrom) {
  if (CannotPlant()) GTEST_SKIP() << "needs root and setpriv to plant a journal as another user";
  OpenUndoDir();
  ASSERT_EQ(in.Run(), 0);
  std::string corrected = ReadFile(players());
  // Named and dated to sort first, by name and by its head alike.
  Plant("STATWRD-20991231-235959.UND", Forged(DateTime{2099, 12, 31, 4, 23, 59, 59}));
  std::string other = UserNameOf(kOther);

  in.NewPlatform();
  EXPECT_EQ(in.Undo("", true), 0);
  EXPECT_NE(in.Lines().find("  1  STATWRD-20991231-235959  12/31/2099 23:59:59"), std::string::npos)
      << in.Lines();
  EXPECT_NE(
      in.Lines().find("12/31/2099 23:59:59 by " + other + ", finished: 1 record, 1 violation in " +
                      players() + "; cut Bob  (applied only with --from " + other + ")\n"),
      std::string::npos)
      << in.Lines();

  // Named, it is refused; the last run is ours, not the planted one.
  in.NewPlatform();
  EXPECT_EQ(in.Undo("1"), 1);
  EXPECT_EQ(in.Errors(), "statwrd: " + undo_dir() + "STATWRD-20991231-235959.UND belongs to user " +
                             other + ", not to you or root: not applied (statwrd --undo --from " +
                             other + " applies it, if the runs of " + other +
                             " are to be trusted)\n");
  EXPECT_TRUE(ReadFile(players()) == corrected);
  in.NewPlatform();
  EXPECT_EQ(in.Undo(), 0) << in.Errors();
  EXPECT_TRUE(ReadFile(players()) == before);

  // Trusted on purpose, it is applied (to a record that holds its image).
  WriteFile(players(), corrected);
  in.NewPlatform();
  UndoRequest from;
  from.run = "1";
  from.from = other;
  EXPECT_EQ(in.Undo(from), 0) << in.Errors();
  EXPECT_EQ(Record(ReadFile(players()), 0).substr(119, 2), "\xFF\x7F");

  // The sticky directory: the other user cannot take our journals away.
  std::string ours = undo_dir() + "STATWRD-20261222-140509.UND";
  EXPECT_NE(RunCommand("setpriv --reuid=" + std::to_string(kOther) + " --regid=" +
                       std::to_string(kOther) + " --clear-groups rm -f " + ours + " 2>/dev/null"),
            0);
  EXPECT_TRUE(Exists(ours));
}

// Fourteen journals dated 2099: by another user they do not count towards
// the 14 kept; by ourselves they do, but the journal just written is never
// removed.
TEST_F(PlantedJournalTest, JournalsDatedInTheFutureNeverMakeARunRemoveItsOwn) {
  if (CannotPlant()) GTEST_SKIP() << "needs root and setpriv to plant a journal as another user";
  OpenUndoDir();
  for (bool planted_by_other : {true, false}) {
    for (const std::string& name : Entries(undo_dir())) unlink((undo_dir() + name).c_str());
    std::vector<std::string> future;
    for (int i = 0; i < kJournalsKept; ++i) {
      DateTime t{2099, 1, 1, 5, 0, 0, i};
      future.push_back(JournalFileName(t, 1));
      if (planted_by_other) Plant(future.back(), Forged(t));
      else WriteFile(undo_dir() + future.back(), Forged(t));
    }
    in.WritePlayers(Players());
    ASSERT_EQ(RunAt(1), 0) << in.Lines();
    std::string own = "STATWRD-20261222-140501.UND";
    EXPECT_TRUE(Exists(undo_dir() + own)) << planted_by_other;
    size_t left = 0;
    for (const std::string& name : future) left += Exists(undo_dir() + name);
    // Ours count: the oldest of them goes to keep 14 with the new one.
    EXPECT_EQ(left, planted_by_other ? future.size() : future.size() - 1) << planted_by_other;
    // The undo of the last run is the real run's.
    in.NewPlatform();
    EXPECT_EQ(in.Undo(planted_by_other ? "" : own), 0) << in.Errors();
    EXPECT_TRUE(ReadFile(players()) == before) << planted_by_other;
  }
}

// Under umask 002 (a group's installation) the journals and the settings
// file still get no group write, and undo/ is sticky: nobody else can
// write into them, and a root run after a root run is not refused for it.
TEST_F(UndoTest, TheInstallationsFilesAreMadeWithoutGroupWriteWhateverTheUmask) {
  // A settings file that an earlier version made group-writable is
  // replaced without the bit.
  ASSERT_EQ(chmod((in.prog() + "STATWRD.DAT").c_str(), 0664), 0);
  mode_t was = umask(002);
  ASSERT_EQ(in.Run(), 0);
  struct stat st;
  ASSERT_EQ(stat(undo_dir().c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_ISVTX);
  // One made by an earlier version, without the bit, gets it.
  ASSERT_EQ(chmod(undo_dir().c_str(), 0755), 0);
  in.NewPlatform();
  ASSERT_EQ(in.Undo(), 0);
  umask(was);
  ASSERT_EQ(stat(undo_dir().c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_ISVTX);
  for (const std::string& name : Entries(undo_dir())) {
    ASSERT_EQ(stat((undo_dir() + name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u) << name;
  }
  ASSERT_EQ(stat((in.prog() + "STATWRD.DAT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 022, 0u);
  // The game's files keep following the umask.
  ASSERT_EQ(stat((in.logs() + "STATWRD.LOG").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0664u);
}

}  // namespace
}  // namespace warden
