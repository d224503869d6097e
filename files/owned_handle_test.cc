// The seam's self-closing handle, and that the DOS file layer built on it
// leaves no handle open on any path: every handle a call gave is closed
// exactly once.
#include "files/owned_handle.h"

#include <cerrno>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "files/dos_names.h"
#include "files/file_system.h"
#include "files/files.h"
#include "tests/faulty_file_system.h"
#include "tests/scratch_dir.h"
#include "tests/test_clock.h"
#include "tests/test_file_system.h"

namespace warden {
namespace {

using Op = FaultyFileSystem::Op;

// Counts the handles the seam gives and the closes it is asked for.
struct CountedHandles {
  explicit CountedHandles(bool watches) : posix(watches && TestWatches()), fs(posix) {
    fs.after_call = [this](Op op, const std::string&) {
      if (op == Op::kOpen || op == Op::kOpenDir || op == Op::kCreateTemp) ++given;
    };
  }
  PosixFileSystem posix;
  FaultyFileSystem fs;
  int given = 0;
  long closes() const { return fs.count(Op::kClose); }
};

TEST(OwnedHandle, ClosesOnceWhenItGoesOrIsMovedOver) {
  ScratchDir dir;
  CountedHandles c(false);
  c.fs.record = true;
  {
    OwnedHandle a(c.fs);
    ASSERT_EQ(c.fs.OpenDir(kCurrentDir, dir.path(), a.Receive()), 0);
    OwnedHandle b = std::move(a);  // the moved-from one closes nothing
    EXPECT_TRUE(b.is_open());
    OwnedHandle d(c.fs);
    ASSERT_EQ(c.fs.OpenDir(kCurrentDir, dir.path(), d.Receive()), 0);
    d = std::move(b);  // d's own handle closed here
    EXPECT_EQ(c.closes(), 1);
    // Receiving into a handle that holds one closes that one first.
    ASSERT_EQ(c.fs.OpenDir(kCurrentDir, dir.path(), d.Receive()), 0);
    EXPECT_EQ(c.closes(), 2);
  }
  EXPECT_EQ(c.given, 3);
  EXPECT_EQ(c.closes(), 3);
}

TEST(OwnedHandle, ACheckedCloseGivesItsErrorAndClosesNoMore) {
  ScratchDir dir;
  CountedHandles c(false);
  c.fs.record = true;
  c.fs.Inject({Op::kClose, "", 1, false, ENOSPC, false});
  {
    OwnedHandle h(c.fs);
    ASSERT_EQ(c.fs.OpenDir(kCurrentDir, dir.path(), h.Receive()), 0);
    EXPECT_EQ(h.Close(), ENOSPC);
    EXPECT_FALSE(h.is_open());
    EXPECT_EQ(h.Close(), 0);  // nothing left to close
  }
  EXPECT_EQ(c.closes(), 1);
}

// Every path of the name lookup and of the file operations, the failing
// ones included, with a watch and without: no handle is left open and none
// is closed twice.
class NoHandleLeft : public ::testing::TestWithParam<bool> {};

INSTANTIATE_TEST_SUITE_P(Watches, NoHandleLeft, ::testing::Values(true, false),
                         [](const auto& test_info) {
                           return test_info.param ? "inotify" : "timestamps";
                         });

TEST_P(NoHandleLeft, AfterEveryLookupAndOperation) {
  ScratchDir dir;
  MakeDir(dir / "Game");
  MakeDir(dir / "Game/Sub");
  MakeDir(dir / "Game/ADir");
  WriteFile(dir / "Game/Player.Dat", "0123456789");
  CountedHandles c(GetParam());
  c.fs.record = true;
  {
    FixedClock clock{TestDate()};
    Files files(c.fs, clock);
    std::string game = dir.path() + "GAME\\";
    IoChecksOff unchecked(files);
    for (const char* name : {"sub\\X", "nodir\\X", "PLAYER.DAT\\X", "SUB\\..\\SUB\\X"})
      files.FileExists(game + name);
    DosFile f;
    files.OpenRecords(f, game + "player.dat", 5, true);
    uint8_t record[5];
    files.ReadRecord(f, record);
    files.Close(f);
    files.OpenText(f, game + "adir");  // a directory is no DOS file
    files.OpenText(f, game + "missing");
    files.AppendText(f, game + "LOG.TXT");
    files.WriteLine(f, "line");
    DosFile reopened;
    reopened = std::move(f);  // left open: the DosFile closes it when it goes
    files.CreateNew(f, game + "JOURNAL");
    files.MakeDirectory(game + "NEWDIR");
    files.ReplaceFile(game + "player.dat", "9876543210");
    files.ReplaceFile(game + "player.dat", "x", Files::ReplaceMode::kOnlyIfAbsent);
    EXPECT_TRUE(files.CreateLock(game + "player.dax"));
    EXPECT_FALSE(files.CreateLock(game + "PLAYER.DAX"));
    files.CreateLock(game + "OTHER.DAX");
    files.RemoveLock(game + "player.dax");
    files.IoResult();
  }  // OTHER.DAX's lock, the open files and the held directories go here
  EXPECT_GT(c.given, 10);
  EXPECT_EQ(c.closes(), c.given);
}

}  // namespace
}  // namespace warden
