// What only the POSIX form of the seam does (links, FIFOs, a directory
// removed while held, the umask), and the wrapper that fails or stops a
// chosen call.
#include "files/file_system.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files/file_system_contract_testing.h"
#include "tests/faulty_file_system.h"
#include "tests/scratch_dir.h"
#include "tests/test_file_system.h"

namespace warden {
namespace {

using Op = FaultyFileSystem::Op;

// The contract suite (file_system_contract_test.cc) on the POSIX form with
// watches off too, bare and under the fault wrapper: the form Files meets
// where inotify cannot be had.
FileSystemForm PosixWithoutWatches() {
  return {"PosixWithoutWatches",
          [](std::vector<std::unique_ptr<FileSystem>>* owned) -> FileSystem& {
            owned->push_back(std::make_unique<PosixFileSystem>(false));
            return *owned->back();
          }};
}
INSTANTIATE_TEST_SUITE_P(PosixForms, FileSystemContract,
                         ::testing::Values(PosixWithoutWatches(),
                                           UnarmedFaultsOver(PosixWithoutWatches())),
                         FormName);

// Windows keeps an unlinked name until the last handle of the file closes,
// and refuses to rename onto a file that is open (EACCES). There Files
// holds no lock open (it watches no directory), and the replace of a file
// another program holds open fails as access denied, the old file whole.
TEST_P(PosixFileSystemContract, AnUnlinkedNameIsFreeAtOnceThoughTheFileIsOpen) {
  // A lock file is removed while its maker still holds it; the next
  // program's exclusive create must then have the name.
  Make("LOCK.DAX", "1");
  int held = Open("LOCK.DAX", OpenMode{});
  ASSERT_EQ(fs().Unlink(d, "LOCK.DAX"), 0);
  FileInfo info;
  EXPECT_EQ(fs().Stat(d, "LOCK.DAX", false, &info), ENOENT);
  EXPECT_EQ(Listing(d), std::vector<std::string>{});
  EXPECT_GE(Open("LOCK.DAX", Create()), 0);
  char byte;
  size_t done = 0;
  ASSERT_EQ(fs().ReadAt(held, &byte, 1, 0, &done), 0);
  EXPECT_EQ(done, 1u);
}

TEST_P(PosixFileSystemContract, AReaderOfAReplacedFileKeepsItsOldBytes) {
  Make("NEW.TMP", "new");
  Make("PLAYER.DAT", "old");
  int old = Open("PLAYER.DAT", OpenMode{});
  ASSERT_EQ(fs().Rename(d, "NEW.TMP", d, "PLAYER.DAT"), 0);
  EXPECT_EQ(Read("PLAYER.DAT"), "new");
  char buffer[8];
  size_t done = 0;
  ASSERT_EQ(fs().ReadAt(old, buffer, sizeof buffer, 0, &done), 0);
  EXPECT_EQ(std::string(buffer, done), "old");
}

FileSystemForm PosixWithWatches() {
  return {"PosixWithWatches", [](std::vector<std::unique_ptr<FileSystem>>* owned) -> FileSystem& {
            owned->push_back(std::make_unique<PosixFileSystem>(true));
            return *owned->back();
          }};
}
INSTANTIATE_TEST_SUITE_P(PosixForms, PosixFileSystemContract,
                         ::testing::Values(PosixWithWatches(), PosixWithoutWatches(),
                                           UnarmedFaultsOver(PosixWithWatches())),
                         FormName);

TEST(PosixFileSystem, ALinkInTheLastComponentIsRefusedUnlessFollowed) {
  ScratchDir dir;
  WriteFile(dir / "target", "secret");
  ASSERT_EQ(symlink((dir / "target").c_str(), (dir / "LINK").c_str()), 0);
  MakeDir(dir / "real");
  ASSERT_EQ(symlink((dir / "real").c_str(), (dir / "DIRLINK").c_str()), 0);
  PosixFileSystem fs{TestWatches()};
  int d = -1;
  ASSERT_EQ(fs.OpenDir(kCurrentDir, dir.path(), &d), 0);
  int f = -1;
  EXPECT_EQ(fs.Open(d, "LINK", OpenMode{}, &f), ELOOP);
  OpenMode follow;
  follow.no_follow = false;
  ASSERT_EQ(fs.Open(d, "LINK", follow, &f), 0);
  fs.Close(f);
  FileInfo link, target;
  ASSERT_EQ(fs.Stat(d, "LINK", false, &link), 0);
  EXPECT_EQ(link.type, FileInfo::Type::kSymlink);
  ASSERT_EQ(fs.Stat(d, "LINK", true, &target), 0);
  EXPECT_EQ(target.type, FileInfo::Type::kFile);
  EXPECT_EQ(target.size, 6u);
  // A directory is reached through a link, as a path component is.
  int sub = -1;
  ASSERT_EQ(fs.OpenDir(d, "DIRLINK", &sub), 0);
  FileInfo held;
  ASSERT_EQ(fs.StatHandle(sub, &held), 0);
  EXPECT_EQ(held.type, FileInfo::Type::kDirectory);
  fs.Close(sub);
  fs.Close(d);
}

TEST(PosixFileSystem, AFifoInAFilesPlaceOpensWithoutWaiting) {
  ScratchDir dir;
  ASSERT_EQ(mkfifo((dir / "PLAYER.DAT").c_str(), 0600), 0);
  PosixFileSystem fs{TestWatches()};
  int f = -1;
  ASSERT_EQ(fs.Open(kCurrentDir, dir / "PLAYER.DAT", OpenMode{}, &f), 0);  // no writer: no wait
  FileInfo info;
  ASSERT_EQ(fs.StatHandle(f, &info), 0);
  EXPECT_EQ(info.type, FileInfo::Type::kOther);
  fs.Close(f);
  OpenMode write;
  write.read = false;
  write.write = true;
  EXPECT_EQ(fs.Open(kCurrentDir, dir / "PLAYER.DAT", write, &f), ENXIO);  // no reader
}

TEST(PosixFileSystem, ADirectoryRemovedWhileHeldHasNoLinks) {
  ScratchDir dir;
  MakeDir(dir / "game");
  PosixFileSystem fs{TestWatches()};
  int d = -1;
  ASSERT_EQ(fs.OpenDir(kCurrentDir, dir / "game", &d), 0);
  ASSERT_EQ(rmdir((dir / "game").c_str()), 0);
  FileInfo info;
  ASSERT_EQ(fs.StatHandle(d, &info), 0);
  EXPECT_EQ(info.links, 0u);
  fs.Close(d);
}

TEST(PosixFileSystem, TheCreationMaskIsTheProcesss) {
  mode_t old = umask(027);
  PosixFileSystem fs{TestWatches()};
  EXPECT_EQ(fs.CreationMask(), 027u);
  EXPECT_EQ(umask(old), 027u);  // asking left it as it was
}

TEST(FaultyFileSystem, FailsTheChosenCalls) {
  ScratchDir dir;
  WriteFile(dir / "A", "");
  WriteFile(dir / "B", "");
  struct Case {
    const char* what;
    FaultyFileSystem::Fault fault;
    std::vector<int> results;  // of: stat A, stat B, stat A, stat B
  } cases[] = {
      {"the second stat", {Op::kStat, "", 2, false, EIO}, {0, EIO, 0, 0}},
      {"every stat from the second", {Op::kStat, "", 2, true, EACCES}, {0, EACCES, EACCES, EACCES}},
      // "/B": the scratch directory's random name may hold a B of its own.
      {"the second stat of B", {Op::kStat, "/B", 2, false, EIO}, {0, 0, 0, EIO}},
      {"any call, the third", {Op::kAny, "", 3, false, ENOSPC}, {0, 0, ENOSPC, 0}},
      {"another operation", {Op::kOpen, "", 1, true, EIO}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    PosixFileSystem posix{TestWatches()};
    FaultyFileSystem fs(posix);
    fs.Inject(c.fault);
    FileInfo info;
    std::vector<int> results;
    for (const char* name : {"A", "B", "A", "B"})
      results.push_back(fs.Stat(kCurrentDir, dir / name, false, &info));
    EXPECT_EQ(results, c.results) << c.what;
  }
}

TEST(FaultyFileSystem, RecordsAndActsAfterACall) {
  ScratchDir dir;
  PosixFileSystem posix{TestWatches()};
  FaultyFileSystem fs(posix);
  fs.record = true;
  int seen = 0;
  fs.after_call = [&](Op op, const std::string& name) {
    if (op == Op::kOpen && name.find("NEW") != std::string::npos) WriteFile(dir / "Other", "");
    ++seen;
  };
  int f = -1;
  OpenMode create;
  create.write = create.create = true;
  ASSERT_EQ(fs.Open(kCurrentDir, dir / "NEW", create, &f), 0);
  fs.Close(f);
  EXPECT_TRUE(Exists(dir / "Other"));
  EXPECT_EQ(seen, 2);
  EXPECT_EQ(fs.count(Op::kOpen), 1);
  EXPECT_EQ(fs.count(Op::kClose), 1);
  EXPECT_EQ(fs.total(), 2);
}

TEST(FaultyFileSystem, StopsTheProgramAtTheChosenCall) {
  ScratchDir dir;
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    PosixFileSystem posix{TestWatches()};
    FaultyFileSystem fs(posix);
    fs.Inject({Op::kOpen, "SECOND", 1, false, 0, true});
    OpenMode create;
    create.write = create.create = true;
    int f;
    fs.Open(kCurrentDir, dir / "FIRST", create, &f);
    fs.Open(kCurrentDir, dir / "SECOND", create, &f);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), FaultyFileSystem::kStopExitCode);
  EXPECT_TRUE(Exists(dir / "FIRST"));
  EXPECT_FALSE(Exists(dir / "SECOND"));
}

}  // namespace
}  // namespace warden
