// The DOS file services on Windows: names in CP437 through the wide API,
// drive letters, wildcards by the DOS rules, read-only files, locks and
// their identity, and the replace that keeps the old file whole.
#include "files/files.h"

#include <windows.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "files/files_testing.h"
#include "host/win32_host.h"
#include "tests/scratch_dir.h"
#include "tests/test_clock.h"
#include "tests/test_file_system.h"

#undef ReplaceFile

namespace warden {
namespace {

bool WideExists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

TEST_F(FilesTest, CP437NamesAreTheirUnicodeCharactersOnDisk) {
  // "café.dat" as a DOS program spells it: é is 0x82 in CP437.
  DosFile f;
  files.AppendText(f, dir / "caf\x82.dat");
  files.WriteLine(f, "bonjour");
  files.Close(f);
  EXPECT_EQ(files.pending(), 0);
  std::wstring wide = WideName(dir.path()) + L"caf\u00e9.dat";
  ASSERT_TRUE(WideExists(wide));
  EXPECT_EQ(ReadLines(dir / "CAF\x82.DAT"), std::vector<std::string>{"bonjour"});
  // Box drawing and Greek too: every byte of the table, never the ANSI page.
  EXPECT_TRUE(files.CreateLock(dir / "\xC9\xCD\xE0.DAX"));
  EXPECT_TRUE(WideExists(WideName(dir.path()) + L"\u2554\u2550\u03b1.DAX"));
  std::string back;
  ASSERT_TRUE(Cp437Name(L"\u2554\u2550\u03b1.DAX", &back));
  EXPECT_EQ(back, "\xC9\xCD\xE0.DAX");
  EXPECT_FALSE(Cp437Name(L"\u4e2d.dat", &back));  // no CP437 byte for it
}

TEST_F(FilesTest, NamesIgnoreCaseAndTakeBothSeparators) {
  MakeDir(dir / "Game");
  WriteFile(dir / "Game/Player.Dat", "x");
  EXPECT_TRUE(files.FilePresent(dir / "GAME\\PLAYER.DAT"));
  EXPECT_TRUE(files.FilePresent(dir / "game/player.dat"));
  EXPECT_FALSE(files.FilePresent(dir / "game"));  // a directory is no file
  EXPECT_TRUE(files.FileExists(dir / "game"));
  IoChecksOff unchecked(files);
  DosFile f;
  files.OpenText(f, dir / "nodir\\none.txt");
  EXPECT_EQ(files.IoResult(), kDosPathNotFound);
  files.OpenText(f, dir / "game\\none.txt");
  EXPECT_EQ(files.IoResult(), kDosFileNotFound);
  files.OpenText(f, dir / "game");
  EXPECT_EQ(files.IoResult(), kDosAccessDenied);
}

TEST_F(FilesTest, ADriveLetterNamesARealDrive) {
  // The temporary directory is on a drive; name it by its letter and a
  // path without one.
  std::string path = dir.path();
  ASSERT_GE(path.size(), 3u);
  ASSERT_EQ(path[1], ':');
  WriteFile(dir / "ON.DAT", "here");
  EXPECT_TRUE(files.FilePresent(path + "on.dat"));
  std::string no_drive = path.substr(2);
  char current[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, current);
  SetCurrentDirectoryA(path.substr(0, 3).c_str());
  EXPECT_TRUE(files.FilePresent(no_drive + "on.dat"));
  SetCurrentDirectoryA(current);
  // A drive that is not there is "path not found", never a dialog box.
  DWORD drives = GetLogicalDrives();
  char missing = 0;
  for (char d = 'Q'; d <= 'Y' && !missing; ++d)
    if (!(drives & (1u << (d - 'A')))) missing = d;
  ASSERT_NE(missing, 0);
  EXPECT_EQ(Untested(files, [&] { files.CreateLock(std::string(1, missing) + ":\\X.DAX"); }),
            kDosPathNotFound);
  EXPECT_EQ(Untested(files, [&] { files.ReplaceFile(std::string(1, missing) + ":\\X.DAT", "x"); }),
            kDosPathNotFound);
}

TEST_F(FilesTest, WildcardsKeepTheDosRules) {
  for (const char* name : {"MAIL1.DAT", "mail12.dat", "Player.Dat", "README"})
    WriteFile(dir / name, "");
  struct Case {
    const char* pattern;
    bool found;
  } cases[] = {{"mail?.dat", true}, {"MAIL??.DAT", true}, {"mail???.dat", false}, {"*.*", true},
               {"READ*", true},     {"*.txt", false},     {"p*.d?t", true},       {"[pq]*", false}};
  for (const Case& c : cases) EXPECT_EQ(files.FileExists(dir / c.pattern), c.found) << c.pattern;
}

TEST_F(FilesTest, CreateLockIsExclusiveAndFailuresStayPending) {
  EXPECT_TRUE(files.CreateLock(dir / "player.dax"));
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"PLAYER.DAX"});
  Files other(TestFileSystem(), clock);  // another program
  EXPECT_FALSE(other.CreateLock(dir / "PLAYER.DAX"));
  EXPECT_EQ(other.IoResult(), 0);
  WriteFile(dir / "plain", "");
  MakeDir(dir / "DIR.DAX");
  struct Case {
    std::string name;
    int code;
  } cases[] = {{dir / "nodir/X.DAX", kDosPathNotFound},
               {dir / "plain/X.DAX", kDosPathNotFound},
               {dir / "dir.dax", kDosAccessDenied}};
  for (const Case& c : cases) {
    EXPECT_EQ(Untested(files, [&] { EXPECT_FALSE(files.CreateLock(c.name)); }), c.code) << c.name;
  }
}

TEST_F(FilesTest, ALockHeldOpenCannotBeMadeAnewUntilItsMakerLetsGo) {
  Files first(TestFileSystem(), clock), second(TestFileSystem(), clock);
  ASSERT_TRUE(first.CreateLock(dir / "PLAYER.DAX"));
  // Another program deletes it as stale while its maker lives: Windows
  // keeps the name of a file that is open until the last handle closes,
  // so no second lock is made under it meanwhile (the maker holds it
  // open, with its OS lock, till it removes it).
  ASSERT_TRUE(DeleteFileW(WideName(dir / "PLAYER.DAX").c_str()));
  EXPECT_FALSE(second.CreateLock(dir / "PLAYER.DAX"));
  first.RemoveLock(dir / "player.dax");
  EXPECT_FALSE(Exists(dir / "PLAYER.DAX"));
  ASSERT_TRUE(second.CreateLock(dir / "PLAYER.DAX"));
  second.RemoveLock(dir / "player.dax");
  EXPECT_FALSE(Exists(dir / "PLAYER.DAX"));
  // A lock this program did not make is never removed.
  WriteFile(dir / "GAME.DAX", "");
  first.RemoveLock(dir / "GAME.DAX");
  EXPECT_TRUE(Exists(dir / "GAME.DAX"));
}

TEST_F(FilesTest, ReplaceFileWritesWholeAndLeavesNoTemporary) {
  WriteFile(dir / "Settings.Dat", "old");
  EXPECT_TRUE(files.ReplaceFile(dir / "SETTINGS.DAT", "new bytes"));
  EXPECT_EQ(ReadFile(dir / "Settings.Dat"), "new bytes");
  EXPECT_EQ(Entries(dir.path()).size(), 1u);
  EXPECT_TRUE(files.ReplaceFile(dir / "FRESH.DAT", "x", Files::ReplaceMode::kOnlyIfAbsent));
  EXPECT_FALSE(files.ReplaceFile(dir / "fresh.dat", "y", Files::ReplaceMode::kOnlyIfAbsent));
  EXPECT_EQ(files.IoResult(), 0);  // a name taken is no failure
  EXPECT_EQ(ReadFile(dir / "FRESH.DAT"), "x");
  EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"FRESH.DAT", "Settings.Dat"}));
}

// The move itself fails over a directory: the new file was written and
// flushed, and is gone again. (A read-only file or one open without delete
// sharing fails the move on Windows too, but not under Wine run as root.)
TEST_F(FilesTest, AReplaceThatFailsLeavesTheOldFileWhole) {
  const std::string old_bytes = "old settings, all of them";
  MakeDir(dir / "HERE.DAT");
  WriteFile(dir / "KEEP.DAT", old_bytes);
  struct Case {
    const char* what;
    std::string name;
    int code;
  } cases[] = {
      {"a directory in the file's place", dir / "here.dat", kDosAccessDenied},
      {"a path through a file", dir / "KEEP.DAT/X.DAT", kDosPathNotFound},
      {"a missing directory", dir / "nodir/X.DAT", kDosPathNotFound},
  };
  std::vector<std::string> before = Entries(dir.path());
  for (const Case& c : cases) {
    EXPECT_EQ(
        Untested(files, [&] { files.ReplaceFile(c.name, std::string(old_bytes.size(), 'n')); }),
        c.code)
        << c.what;
    EXPECT_EQ(Entries(dir.path()), before) << c.what;
    EXPECT_EQ(files.pending(), 0) << c.what;
  }
  // A code pending from an untested failure before is the failure.
  EXPECT_FALSE(files.CreateLock(dir / "nodir/KEEP.DAX"));
  EXPECT_EQ(Untested(files, [&] { files.ReplaceFile(dir / "keep.dat", "new"); }), kDosPathNotFound);
  EXPECT_EQ(files.pending(), 0);
  EXPECT_EQ(ReadFile(dir / "KEEP.DAT"), old_bytes);
}

// (Writes to it are refused by the system, but not under Wine run as root,
// where the read-only attribute is only the Unix mode.)
TEST_F(FilesTest, AReadOnlyFileIsReadButNotDeleted) {
  WriteFile(dir / "RO.TXT", "line\r\n");
  SetFileAttributesW(WideName(dir / "RO.TXT").c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(ReadLines(dir / "ro.txt"), std::vector<std::string>{"line"});
  files.DeleteIfPresent(dir / "ro.txt");
  EXPECT_EQ(files.IoResult(), kDosAccessDenied);
  EXPECT_EQ(ReadFile(dir / "RO.TXT"), "line\r\n");
  SetFileAttributesW(WideName(dir / "RO.TXT").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A dry run's forecast sees a read-only file that a write would meet, a
// name in a directory that is not there, and a file it may write.
TEST_F(FilesTest, TheForecastOfAWriteSeesReadOnlyFilesAndMissingDirectories) {
  WriteFile(dir / "RO.TXT", "line\r\n");
  WriteFile(dir / "RW.TXT", "line\r\n");
  SetFileAttributesW(WideName(dir / "RO.TXT").c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(files.ForecastWrite(dir / "ro.txt", Files::WriteUse::kAppend).code, kDosAccessDenied);
  EXPECT_EQ(files.ForecastWrite(dir / "rw.txt", Files::WriteUse::kInPlace).code, 0);
  EXPECT_EQ(files.ForecastWrite(dir / "NEW.TXT", Files::WriteUse::kAppend).code, 0);
  EXPECT_EQ(files.ForecastWrite(dir / "gone/NEW.TXT", Files::WriteUse::kNewNames).code,
            kDosPathNotFound);
  EXPECT_EQ(ReadFile(dir / "RO.TXT"), "line\r\n");
  SetFileAttributesW(WideName(dir / "RO.TXT").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A run that stops midway leaves its files open; they close with Files, or
// Windows could not delete them and their directory afterwards.
TEST(FilesLifetime, FilesLeftOpenCloseWithTheirFiles) {
  ScratchDir dir;
  MakeDir(dir / "sub");
  WriteFile(dir / "sub/A.TXT", "x");
  {
    FixedClock clock(TestDate());
    Files files(TestFileSystem(), clock);
    DosFile f;
    files.OpenText(f, dir / "sub/A.TXT");
    ASSERT_TRUE(f.is_open());
  }
  EXPECT_TRUE(DeleteFileW(WideName(dir / "sub/A.TXT").c_str()));
  EXPECT_TRUE(RemoveDirectoryW(WideName(dir / "sub").c_str()));
}

}  // namespace
}  // namespace warden
