// The DOS file services on POSIX: presence tests, deletes and locks among
// symlinks, a drive letter that names nothing, the modes a replaced file gets, a full disk (the
// file size limit) and too many open files (the descriptor limit).
#include "platform/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include <gtest/gtest.h>

#include "platform/files_testing.h"
#include "platform/halt.h"
#include "tests/file_size_limit.h"
#include "tests/test_support.h"

namespace warden {
namespace {

// Checks the code each file service gives back and what it leaves on the disk. The tests share the
// fixture's files object and a scratch directory, and often make a file in one spelling and ask
// for it in another, so name matching is tested along the way. Descriptor limits, file size limits
// and the umask belong to the whole process, so a test that changes one puts it back before it
// checks results.
TEST_F(FilesTest, TooManyOpenFilesIsError4) {
  WriteFile(dir / "A.TXT", "a");
  rlimit old;
  getrlimit(RLIMIT_NOFILE, &old);
  std::vector<int> held;
  rlimit low = old;
  // Only the soft limit drops. The hard limit stays, so the old value can be set again without
  // privileges.
  low.rlim_cur = 16;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  int code;
  {
    // Use up every descriptor below the limit.
    while (true) {
      // dup takes the lowest free number: with only 0 to 2 open, held gets 3 to 15. Descriptor 0
      // must be open, or the loop ends at once with nothing used up.
      int fd = dup(0);
      if (fd < 0) break;
      held.push_back(fd);
    }
    // With checks off the failure stays pending for IoResult instead of becoming a run-time error.
    IoChecksOff unchecked(files);
    DosFile f;
    files.OpenText(f, dir / "a.txt");
    code = files.IoResult();
  }
  for (int fd : held) close(fd);
  setrlimit(RLIMIT_NOFILE, &old);
  EXPECT_EQ(code, kDosTooManyFiles);
}

TEST_F(FilesTest, AFailedWriteIs101AndLeavesWholeLines) {
  DosFile f;
  files.CreateText(f, dir / "FULL.TXT");
  int code;
  {
    // The first line takes 6 + 2 = 8 bytes, so only 4 of the second line's 8 fit. The write has to
    // cut the file from 12 bytes back to 8.
    FileSizeLimit limit(12);
    files.WriteLine(f, "abcdef");
    code = RunTimeError([&] { files.WriteLine(f, "ghijkl"); });
  }
  EXPECT_EQ(code, kDosWriteError);
  // A failed write leaves the file open, so it still has to be closed.
  files.Close(f);
  EXPECT_EQ(ReadFile(dir / "FULL.TXT"), "abcdef\r\n");
}

TEST_F(FilesTest, PresenceTests) {
  WriteFile(dir / "Data.Dat", "d");
  WriteFile(dir / "readonly.dat", "r");
  chmod((dir / "readonly.dat").c_str(), 0444);
  MakeDir(dir / "SubDir");
  ASSERT_EQ(symlink((dir / "Data.Dat").c_str(), (dir / "link.dat").c_str()), 0);
  ASSERT_EQ(symlink((dir / "gone").c_str(), (dir / "dangling.dat").c_str()), 0);
  // Wildcards name no single file, so they can exist but never be present. The nine question marks
  // match nothing because the longest .dat stems here, readonly and dangling, have eight letters.
  struct Case {
    std::string name;
    bool exists;   // anything by that name
    bool present;  // a file by that name
  } cases[] = {
      {dir / "data.dat", true, true},
      {dir / "DATA.DAT", true, true},
      {dir / "READONLY.DAT", true, true},
      {dir / "subdir", true, false},
      {dir / "SUBDIR\\", true, false},
      {dir / "link.dat", true, true},
      // A symlink is there even when its target is not: a planted lock.
      {dir / "dangling.dat", true, true},
      {dir / "*.dat", true, false},
      {dir / "D?TA.*", true, false},
      {dir / "sub*", true, false},
      {dir / "*.xyz", false, false},
      {dir / "?????????.dat", false, false},
      {dir / "none.dat", false, false},
      {dir / "nodir/data.dat", false, false},
      {"C:\\DATA.DAT", false, false},
      {"", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(files.FileExists(c.name), c.exists) << c.name;
    // Asked right after FileExists for the same name, this may be answered from the remembered
    // result, so the two calls also test that path.
    EXPECT_EQ(files.FilePresent(c.name), c.present) << c.name;
  }
  // Not finding a name is an answer, not a failure. A code left here would be blamed on the next
  // operation.
  EXPECT_EQ(files.pending(), 0);
}

TEST_F(FilesTest, DeleteIfPresentRemovesFilesAndLinksOnly) {
  WriteFile(dir / "Target", "t");
  MakeDir(dir / "Dir.Dax");
  // Deleting through the link instead of deleting the link would lose Target.
  ASSERT_EQ(symlink((dir / "Target").c_str(), (dir / "LINK.DAX").c_str()), 0);
  WriteFile(dir / "Plain.Dax", "");
  files.DeleteIfPresent(dir / "link.dax");
  files.DeleteIfPresent(dir / "PLAIN.DAX");
  files.DeleteIfPresent(dir / "dir.dax");
  files.DeleteIfPresent(dir / "none.dax");
  files.DeleteIfPresent(dir / "nodir/none.dax");
  EXPECT_EQ(files.pending(), 0);
  EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"Dir.Dax", "Target"}));
  EXPECT_EQ(ReadFile(dir / "Target"), "t");
}

TEST_F(FilesTest, CreateLockNeverWritesThroughASymlink) {
  WriteFile(dir / "victim", "precious");
  ASSERT_EQ(symlink((dir / "victim").c_str(), (dir / "A.DAX").c_str()), 0);
  // This link's target does not exist, so a create that followed it would make the file outside
  // the lock's own name.
  ASSERT_EQ(symlink((dir / "made-by-us").c_str(), (dir / "B.DAX").c_str()), 0);
  EXPECT_EQ(files.CreateLock(dir / "A.DAX"), 0);
  EXPECT_EQ(files.CreateLock(dir / "b.dax"), 0);
  EXPECT_EQ(ReadFile(dir / "victim"), "precious");
  EXPECT_FALSE(Exists(dir / "made-by-us"));
}

TEST_F(FilesTest, CreateLockFailuresStayPending) {
  // A plain file used as a directory must give the same code as a missing directory.
  WriteFile(dir / "plain", "");
  struct Case {
    std::string name;
    int code;
  } cases[] = {{dir / "nodir/X.DAX", kDosPathNotFound},
               {dir / "plain/X.DAX", kDosPathNotFound},
               {"C:\\X.DAX", kDosPathNotFound}};
  for (const Case& c : cases) {
    // Untested: no run-time error here, the code is left for later.
    EXPECT_EQ(files.CreateLock(c.name), -1) << c.name;
    // IoResult also clears the code, so the next case starts with none pending.
    EXPECT_EQ(files.IoResult(), c.code) << c.name;
  }
}

TEST_F(FilesTest, ReplaceFileWritesWholeAndLeavesNoTemporary) {
  EXPECT_EQ(files.ReplaceFile(dir / "New.Dat", "fresh"), 0);
  EXPECT_EQ(ReadFile(dir / "New.Dat"), "fresh");

  // The old content is longer than the new, so an overwrite without truncation would leave a
  // visible tail.
  WriteFile(dir / "Settings.Dat", "the old bytes, longer than the new");
  // 0640 differs from the 0644 a new file gets under the common umask 022, so a mode that was not
  // carried over shows.
  chmod((dir / "Settings.Dat").c_str(), 0640);
  EXPECT_EQ(files.ReplaceFile(dir / "SETTINGS.DAT", "new"), 0);
  EXPECT_EQ(ReadFile(dir / "Settings.Dat"), "new");
  struct stat st;
  ASSERT_EQ(stat((dir / "Settings.Dat").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // The list also proves that SETTINGS.DAT took over the existing spelling instead of adding a
  // second file.
  EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"New.Dat", "Settings.Dat"}));
}

TEST_F(FilesTest, ReplaceFileGivesANewFileTheUmaskMode) {
  mode_t old = umask(027);
  int code = files.ReplaceFile(dir / "A.DAT", "a");
  // Restored before the ASSERT, which could leave the test early with the changed umask.
  umask(old);
  ASSERT_EQ(code, 0);
  struct stat st;
  ASSERT_EQ(stat((dir / "A.DAT").c_str(), &st), 0);
  // 0666 without the bits of 027 is 0640.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(FilesTest, ReplaceFileReplacesASymlinkInsteadOfFollowingIt) {
  ScratchDir outside;
  WriteFile(outside / "victim", "precious");
  ASSERT_EQ(symlink((outside / "victim").c_str(), (dir / "error.log").c_str()), 0);
  EXPECT_EQ(files.ReplaceFile(dir / "ERROR.LOG", "line\r\n"), 0);
  EXPECT_EQ(ReadFile(outside / "victim"), "precious");
  struct stat st;
  // lstat looks at the entry itself; stat would follow a surviving link and report a regular file
  // too.
  ASSERT_EQ(lstat((dir / "error.log").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(ReadFile(dir / "error.log"), "line\r\n");
}

TEST_F(FilesTest, AReplaceThatFailsLeavesTheOldFileWhole) {
  const std::string old_bytes = "old settings, all of them";
  MakeDir(dir / "HERE.DAT");
  struct Case {
    const char* what;
    bool disk_full;
    bool code_pending;  // an untested failure before, such as its lock's
    std::string name;
    int code;
  } cases[] = {
      {"the new file cannot be written", true, false, dir / "keep.dat", kDosWriteError},
      {"a directory in the file's place", false, false, dir / "here.dat", kDosAccessDenied},
      {"a path through a file", false, false, dir / "KEEP.DAT/X.DAT", kDosPathNotFound},
      {"a missing directory", false, false, dir / "nodir/X.DAT", kDosPathNotFound},
      {"a drive letter", false, false, "C:\\KEEP.DAT", kDosPathNotFound},
      {"a code pending from before", false, true, dir / "keep.dat", kDosPathNotFound},
  };
  for (const Case& c : cases) {
    WriteFile(dir / "KEEP.DAT", old_bytes);
    // Taken after KEEP.DAT is rewritten, so any difference later, such as a leftover temporary,
    // comes from the replace.
    std::vector<std::string> before = Entries(dir.path());
    if (c.code_pending) {
      // The replace that follows has a good name and enough room, so kDosPathNotFound can only be
      // this earlier code. It must be reported with nothing written.
      EXPECT_EQ(files.CreateLock(dir / "nodir/KEEP.DAX"), -1);
    }
    int code;
    {
      // The optional applies the limit to one case only, yet holds it until the block ends, before
      // the checks.
      std::optional<FileSizeLimit> limit;
      // The old bytes number 25, so the limit is 12 and a new file of 25 bytes fails partway.
      if (c.disk_full) limit.emplace(old_bytes.size() / 2);
      code = files.ReplaceFile(c.name, std::string(old_bytes.size(), 'n'));
    }
    EXPECT_EQ(code, c.code) << c.what;
    EXPECT_EQ(ReadFile(dir / "KEEP.DAT"), old_bytes) << c.what;
    EXPECT_EQ(Entries(dir.path()), before) << c.what;
    EXPECT_EQ(files.pending(), 0) << c.what;
  }
}

TEST_F(FilesTest, AReplaceInAReadOnlyDirectoryLeavesTheOldFile) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only directories";
  MakeDir(dir / "ro");
  WriteFile(dir / "ro/KEEP.DAT", "old");
  // The file itself stays writable; it is the directory that refuses a new entry beside it.
  chmod((dir / "ro").c_str(), 0555);
  int code = files.ReplaceFile(dir / "ro/KEEP.DAT", "new");
  // Without write permission on ro, its entries could not be deleted afterwards.
  chmod((dir / "ro").c_str(), 0755);
  EXPECT_EQ(code, kDosAccessDenied);
  EXPECT_EQ(ReadFile(dir / "ro/KEEP.DAT"), "old");
  EXPECT_EQ(Entries(dir / "ro"), std::vector<std::string>{"KEEP.DAT"});
}

// A run that stops midway leaves its files open; they close with Files.
TEST(FilesLifetime, FilesLeftOpenCloseWithTheirFiles) {
  ScratchDir dir;
  WriteFile(dir / "A.TXT", "x");
  int fd;
  {
    Files files;
    DosFile f;
    files.OpenText(f, dir / "A.TXT");
    // The number is copied because f is gone by the time it is tested again.
    fd = f.fd;
    ASSERT_GE(fd, 0);
    EXPECT_NE(fcntl(fd, F_GETFD), -1);
  }
  // F_GETFD fails on a closed descriptor. Nothing may open a file between the block's end and this
  // line, since the freed number would be handed out again.
  EXPECT_EQ(fcntl(fd, F_GETFD), -1);
}

}  // namespace
}  // namespace warden
