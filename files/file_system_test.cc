// The seam's two forms: the POSIX calls on a real directory, and the
// wrapper that fails or stops a chosen call.
#include "files/file_system.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <gtest/gtest.h>

#include "tests/faulty_file_system.h"
#include "tests/test_support.h"

namespace warden {
namespace {

using Op = FaultyFileSystem::Op;

TEST(PosixFileSystem, NamesInsideAHeldDirectory) {
  ScratchDir dir;
  PosixFileSystem fs{TestWatches()};
  int d = -1;
  ASSERT_EQ(fs.OpenDir(kCurrentDir, dir.path(), &d), 0);
  int f = -1;
  OpenMode create;
  create.write = create.create = create.exclusive = true;
  ASSERT_EQ(fs.Open(d, "A.DAT", create, &f), 0);
  size_t done = 0;
  EXPECT_EQ(fs.Write(f, "hello", 5, &done), 0);
  EXPECT_EQ(done, 5u);
  EXPECT_EQ(fs.Close(f), 0);
  EXPECT_EQ(fs.Open(d, "A.DAT", create, &f), EEXIST);
  FileInfo info;
  ASSERT_EQ(fs.Stat(d, "A.DAT", false, &info), 0);
  EXPECT_EQ(info.type, FileInfo::Type::kFile);
  EXPECT_EQ(info.size, 5u);
  EXPECT_EQ(fs.Stat(d, "a.dat", false, &info), ENOENT);
  std::vector<std::string> names;
  ASSERT_EQ(fs.ListDir(d, [&](const char* n) { names.push_back(n); }), 0);
  EXPECT_EQ(names, std::vector<std::string>{"A.DAT"});
  EXPECT_EQ(fs.Rename(d, "A.DAT", d, "B.DAT"), 0);
  EXPECT_EQ(ReadFile(dir / "B.DAT"), "hello");
  EXPECT_EQ(fs.Unlink(d, "B.DAT"), 0);
  EXPECT_EQ(fs.Close(d), 0);
}

TEST(PosixFileSystem, AWatchSeesAnotherProgramsNames) {
  ScratchDir dir;
  PosixFileSystem fs(true);
  int d = -1, w = -1;
  ASSERT_EQ(fs.OpenDir(kCurrentDir, dir.path(), &d), 0);
  if (fs.Watch(d, &w) != 0) GTEST_SKIP() << "no inotify here";
  WriteFile(dir / "Mail1.Dat", "");
  std::vector<std::pair<int, DirEvent>> events;
  ASSERT_EQ(fs.ReadEvents(&events), 0);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].first, w);
  EXPECT_EQ(events[0].second.kind, DirEvent::Kind::kAdded);
  EXPECT_EQ(events[0].second.name, "Mail1.Dat");
  ASSERT_EQ(fs.ReadEvents(&events), 0);
  EXPECT_TRUE(events.empty());
  fs.Close(d);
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
