// The game directory holds a mail file per player: the case-insensitive
// lookup must not read it again for every mail the checker writes, and
// must still see every file another program makes.
#include <gtest/gtest.h>

#include "files/file_system.h"
#include "files/files.h"
#include "support/locks.h"
#include "tests/faulty_file_system.h"
#include "tests/test_support.h"

namespace warden {
namespace {

using Op = FaultyFileSystem::Op;

TEST(NameCache, OurOwnCreatesAndDeletesDoNotReadTheDirectoryAgain) {
  ScratchDir dir;
  // Enough names for the directory to be watched from its first lookup.
  ASSERT_EQ(RunCommand("cd '" + dir.path() + "' && seq -f 'OLD%.0f' 0 999 | xargs touch"), 0);
  PosixFileSystem posix{TestWatches()};
  FaultyFileSystem fs(posix);
  fs.record = true;
  TestPlatform t(dir.path(), "statwrd", fs);
  Files& files = t.files;
  int watch = -1;
  {
    // Where there is no watch the listing is re-read after each change of
    // ours: that is the timestamp rule's price, tested elsewhere.
    int d = -1;
    posix.OpenDir(kCurrentDir, dir.path(), &d);
    bool watched = posix.Watch(d, &watch) == 0;
    posix.Close(d);
    if (!watched) GTEST_SKIP() << "no inotify here";
  }
  files.FileExists(dir / "nothing.here");
  long reads = fs.count(Op::kListDir);
  for (int i = 0; i < 100; ++i) {
    std::string mail = dir / ("mail" + std::to_string(i) + ".dat");
    LockFile(t.platform, mail, false);
    EXPECT_FALSE(files.FileExists(dir / ("mail" + std::to_string(i) + ".DAT")));
    DosFile f;
    files.AppendText(f, mail);
    files.WriteLine(f, "hello");
    files.Close(f);
    UnlockFile(t.platform, mail);
    EXPECT_TRUE(files.FileExists(dir / ("MAIL" + std::to_string(i) + ".DAT")));
  }
  EXPECT_EQ(fs.count(Op::kListDir), reads);
  EXPECT_FALSE(Exists(dir / "MAIL5.DAX"));

  // Another program's change is still seen, without a read.
  WriteFile(dir / "Other.Txt", "x");
  EXPECT_TRUE(files.FileExists(dir / "OTHER.TXT"));
  EXPECT_EQ(fs.count(Op::kListDir), reads);
}

TEST(NameCache, DeletingTheFirstOfTwoSpellingsFindsTheOther) {
  ScratchDir dir;
  WriteFile(dir / "ABC.DAT", "upper");
  WriteFile(dir / "abc.dat", "lower");
  TestPlatform t(dir.path());
  auto read = [&] {
    DosFile f;
    t.files.OpenText(f, dir / "Abc.Dat");
    std::string line = t.files.ReadLine(f);
    t.files.Close(f);
    return line;
  };
  EXPECT_EQ(read(), "upper");
  t.files.DeleteIfPresent(dir / "ABC.DAT");
  EXPECT_EQ(read(), "lower");
}

}  // namespace
}  // namespace warden

namespace warden {
namespace {

TEST(Wildcards, AsDosMatchesThem) {
  ScratchDir dir;
  for (const char* name : {"README", "Mail1.Dat", "MAIL22.DAT", "a[1].txt", "back\\slash"})
    WriteFile(dir / name, "");
  TestPlatform t(dir.path());
  struct {
    const char* pattern;
    bool found;
  } cases[] = {{"*.*", true},       {"readme", true},     {"READ??", true},  {"READ?", false},
               {"mail*.dat", true}, {"MAIL?.DAT", true},  {"mail???.dat", false},
               {"a[1].*", true},    {"a1.*", false},      {"back\\slash", false}, {"nothing*", false}};
  for (const auto& c : cases) EXPECT_EQ(t.files.FileExists(dir / c.pattern), c.found) << c.pattern;
}

}  // namespace
}  // namespace warden
