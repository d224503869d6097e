// The faults that failing every file operation in turn once found, each
// replayed in-process on the fault wrapper: the mend must hold. The strace
// campaign (tests/faults) stays as the proof from outside.
#include <cerrno>

#include <gtest/gtest.h>

#include "checker/checker_run.h"
#include "tests/editor_session.h"
#include "files/file_system.h"
#include "tests/faulty_file_system.h"
#include "tests/installation.h"

namespace warden {
namespace {

using Op = FaultyFileSystem::Op;
using Fault = FaultyFileSystem::Fault;

// Arms fault right after the nth successful call of op on a name that
// holds name_part: "the size read of the mail file just opened".
void ArmAfter(FaultyFileSystem& fs, Op op, const std::string& name_part, int nth,
              const Fault& fault) {
  auto seen = std::make_shared<int>(0);
  fs.after_call = [&fs, op, name_part, nth, fault, seen](Op done, const std::string& name) {
    if (done == op && name.find(name_part) != std::string::npos && ++*seen == nth) fs.Inject(fault);
  };
}

class FaultRegression : public ::testing::Test {
 protected:
  void SetUp() override {
    TestPlayer bob;
    bob.name = "Bob";
    bob.hit_points_max = 300;
    bob.hit_points = 290;
    bob.strength = 150;
    bob.kids = 9;
    TestPlayer ann;
    ann.name = "Ann";
    ann.level = 2;
    ann.charm = 61;
    in.TurnOnLogAndNews();
    in.WriteSettings();
    in.WriteTemplate("1hit points |OH to |CH\r\n2strength\r\n5kids\r\n4charm\r\n");
    in.WritePlayers({bob, ann});
    WriteFile(in.game() + "mail0.dat", "old mail\r\n\x1a");
    players_before = ReadFile(in.game() + "PLAYER.DAT");
    in.UseFileSystem(fs);
  }
  std::vector<std::string> Locks() {
    std::vector<std::string> locks;
    for (const std::string& d : {in.prog(), in.game(), in.logs()})
      for (const std::string& name : Entries(d))
        if (name.back() == 'X' || name.back() == 'x') locks.push_back(name);
    return locks;
  }

  // The file systems outlive the installation's Files, which use them.
  PosixFileSystem posix{TestWatches()};
  FaultyFileSystem fs{posix};
  Installation in;
  std::string players_before;
};

TEST_F(FaultRegression, TheSizeOfAMailFileOpenedForAppendingCannotBeRead) {
  ArmAfter(fs, Op::kOpen, "mail0.dat", 1, {Op::kStatHandle, "", 1, false, EIO});
  EXPECT_EQ(in.Run(), kDosHardwareFailure) << in.Lines();
  EXPECT_EQ(fs.injected(), 1);
  // The old mail is untouched: nothing was appended after its Ctrl-Z.
  EXPECT_EQ(ReadFile(in.game() + "mail0.dat"), "old mail\r\n\x1a");
}

TEST_F(FaultRegression, TheEndOfAMailFileOpenedForAppendingCannotBeRead) {
  ArmAfter(fs, Op::kOpen, "mail0.dat", 1, {Op::kReadAt, "", 1, false, EIO});
  EXPECT_EQ(in.Run(), kDosReadError) << in.Lines();
  EXPECT_EQ(fs.injected(), 1);
  // Not one line went in after a Ctrl-Z that could not be cut.
  EXPECT_EQ(ReadFile(in.game() + "mail0.dat"), "old mail\r\n\x1a");
}

TEST_F(FaultRegression, TheIdentityOfANewLockCannotBeRead) {
  // Every lock of a mail file: each read of its identity fails, whether
  // it is read when the lock is made (a directory without a watch, as
  // under STATWARDEN_NO_INOTIFY) or, the lock held open, before it is
  // removed (a watched one).
  struct BlindToTheLock : FaultyFileSystem {
    explicit BlindToTheLock(FileSystem& real) : FaultyFileSystem(real) {}
    int Open(int dir, const std::string& name, const OpenMode& mode, int* handle) override {
      int err = FaultyFileSystem::Open(dir, name, mode, handle);
      if (err == 0 && name.rfind("MAIL", 0) == 0 && name.size() > 4 &&
          name.substr(name.size() - 4) == ".DAX")
        lock = *handle;
      return err;
    }
    int Close(int handle) override {
      if (handle == lock) lock = -1;
      return FaultyFileSystem::Close(handle);
    }
    int StatHandle(int handle, FileInfo* info) override {
      if (handle == lock && handle >= 0) {
        ++blind;
        return EIO;
      }
      return FaultyFileSystem::StatHandle(handle, info);
    }
    int lock = -1;
    int blind = 0;
  };
  in.WritePlayers(std::vector<TestPlayer>(4, Installation::Cheater()));
  BlindToTheLock blind(posix);
  in.UseFileSystem(blind);
  EXPECT_EQ(in.Run(), 0) << in.Lines();
  // Two for each warning: as the lock is made, and as the mail's write
  // looks whether a DOS program took the lock too.
  EXPECT_EQ(blind.blind, 8);
  EXPECT_EQ(Locks(), std::vector<std::string>{});
  in.UseFileSystem(fs);  // the installation's Files go while blind is there
}

TEST_F(FaultRegression, ALockWhosePresenceCannotBeReadIsWaitedForNotSpunOn) {
  WriteFile(in.game() + "PLAYER.DAX", "");
  fs.Inject({Op::kStat, "PLAYER.DAX", 1, true, EIO});
  EXPECT_EQ(in.Run(), 1);
  EXPECT_NE(in.Lines().find("is locked by another program!"), std::string::npos) << in.Lines();
  EXPECT_EQ(ReadFile(in.game() + "PLAYER.DAT"), players_before);
}

// ward-cfg run with "q" on a saved STATWRD.DAT, a fault planned or not:
// what the file holds after, without its program directory (bytes
// 512-767), which names the copy of the installation.
std::string EditorLeaves(const FaultyFileSystem::Fault* fault, int* exit_code) {
  ScratchDir dir;
  SettingsRecord settings = NewSettings(dir.path());
  settings.SetGameDir("/srv/bbs/lord/");
  WriteFile(dir / "STATWRD.DAT",
            std::string(reinterpret_cast<const char*>(settings.bytes.data()), kSettingsSize));
  PosixFileSystem posix{TestWatches()};
  FaultyFileSystem fs(posix);
  if (fault) fs.Inject(*fault);
  Rig rig(dir.path(), "ward-cfg", fs);
  rig.console.PushKeys({'q'});
  *exit_code = RunEditor(rig.platform);
  std::string after = ReadFile(dir / "STATWRD.DAT");
  return after.size() == kSettingsSize ? after.substr(0, 512) + after.substr(768) : after;
}

TEST(EditorFaultRegression, APresenceTestOfTheSettingsThatFailsNeverReplacesThem) {
  int code = 0;
  std::string golden = EditorLeaves(nullptr, &code);
  ASSERT_EQ(code, 0);
  // Each stat of STATWRD.DAT in turn: whichever is the presence test, the
  // sysop's settings stay.
  for (int nth = 1; nth <= 4; ++nth) {
    FaultyFileSystem::Fault fault{Op::kStat, "STATWRD.DAT", nth, false, EIO};
    EXPECT_EQ(EditorLeaves(&fault, &code), golden) << "stat " << nth;
  }
}

}  // namespace
}  // namespace warden
