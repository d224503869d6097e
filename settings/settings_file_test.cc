// The checker's load and save of STATWRD.DAT: where the file is found, the
// failures that stop the program, and a save that changes the date and not
// one byte more, whole or not at all.
#include "settings/settings_file.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <regex>

#include <gtest/gtest.h>

#include "files/dos_errors.h"
#include "host/halt.h"
#include "tests/test_support.h"
#include "tests/file_size_limit.h"

namespace warden {
namespace {

// A record in which every byte differs from its neighbours, so that a save
// that moves, drops or rewrites any byte shows; ProgramDir names dir.
std::string PatternedRecord(const std::string& program_dir) {
  SettingsRecord s;
  for (int i = 0; i < kSettingsSize; ++i) s.bytes[i] = static_cast<uint8_t>(i * 7 + 3);
  s.SetProgramDir(program_dir);
  s.SetLastRun(1995, 1, 13);
  return std::string(reinterpret_cast<const char*>(s.bytes.data()), kSettingsSize);
}

std::string Bytes(const SettingsRecord& s) {
  return std::string(reinterpret_cast<const char*>(s.bytes.data()), kSettingsSize);
}

class SettingsFileTest : public ::testing::Test {
 protected:
  SettingsFileTest() : t(dir.path()) {}
  // The checker's start: ProgramDir from the program's path, then the load.
  int Load() {
    return t.platform.Run([&] {
      InitProgramDir(t.platform, settings);
      LoadSettings(t.platform, settings);
    });
  }
  int Save() {
    return t.platform.Run([&] { SaveSettings(t.platform, settings); });
  }
  std::string Console() const { return ConsoleText(t.console); }

  ScratchDir dir;
  TestPlatform t;
  SettingsRecord settings;
  std::string file = dir / "STATWRD.DAT";
  std::string lock = dir / "STATWRD.DAX";
};

TEST(InitProgramDir, IsTheDirectoryOfTheProgram) {
  struct Case {
    const char* exe;
    const char* dir;
  } cases[] = {
      {"/srv/bbs/statwrd", "/srv/bbs/"},
      {"/srv/My BBS/ward-cfg", "/srv/My BBS/"},
      {"/statwrd", "/"},
      // Unknown: the current directory.
      {"statwrd", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    Files files;
    MemoryConsole console;
    FixedClock clock(TestDate());
    Platform p(files, console, clock, c.exe);
    SettingsRecord s;
    s.SetGameDir("C:\\LORD\\");
    s.SetProgramDir("a value from before, longer than any of these");
    SettingsRecord expected = s;
    InitProgramDir(p, s);
    EXPECT_EQ(s.ProgramDir(), c.dir) << c.exe;
    // Nothing else of the record moves.
    expected.SetProgramDir(c.dir);
    EXPECT_EQ(Bytes(s), Bytes(expected)) << c.exe;
  }
}

TEST(InitProgramDir, IsTheInstallationDirectoryTheMainFound) {
  Files files;
  MemoryConsole console;
  FixedClock clock(TestDate());
  Platform p(files, console, clock, "/usr/bin/statwrd");
  p.set_program_dir("/var/lib/statwarden/");
  SettingsRecord s;
  InitProgramDir(p, s);
  EXPECT_EQ(s.ProgramDir(), "/var/lib/statwarden/");
}

TEST_F(SettingsFileTest, AnEmptyProgramDirMeansTheCurrentDirectory) {
  WriteFile(file, PatternedRecord(""));
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  Files files;
  MemoryConsole console;
  FixedClock clock(TestDate());
  Platform p(files, console, clock, "statwrd");
  int code = p.Run([&] {
    InitProgramDir(p, settings);
    LoadSettings(p, settings);
    SaveSettings(p, settings);
  });
  ASSERT_EQ(chdir(here), 0);
  EXPECT_EQ(code, 0) << ConsoleText(console);
  EXPECT_EQ(settings.ProgramDir(), "");
  EXPECT_EQ(settings.LastRunYear(), 2026);
  EXPECT_EQ(ReadFile(file).substr(kLastRunYearOffset), std::string("\xEA\x07\x0C\x00\x16\x00", 6));
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"STATWRD.DAT"});
}

TEST_F(SettingsFileTest, AMissingFileStopsTheRunAndRemovesTheLock) {
  EXPECT_EQ(Load(), 1);
  EXPECT_EQ(Console(), "  Unable to load the file: " + dir.path() +
                           "STATWRD.DAT.\n"
                           "  You must run WARD-CFG.EXE first!  Please correct and try again.\n");
  EXPECT_EQ(t.console.reported(), "");
  // The stop removes the lock it holds, so the game does not wait on it.
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{});
}

TEST_F(SettingsFileTest, AShortFileIsRunTimeError100) {
  const std::regex report("Runtime error 100 at [0-9A-F]{4}:[0-9A-F]{4}\\.\n");
  for (size_t length : {0, 1, 4795}) {
    WriteFile(file, PatternedRecord(dir.path()).substr(0, length));
    std::remove(lock.c_str());
    TestPlatform fresh(dir.path());
    SettingsRecord s;
    int code = fresh.platform.Run([&] {
      InitProgramDir(fresh.platform, s);
      LoadSettings(fresh.platform, s);
    });
    EXPECT_EQ(code, kDosReadError) << length;
    EXPECT_TRUE(std::regex_match(fresh.console.reported(), report)) << fresh.console.reported();
    EXPECT_EQ(ConsoleText(fresh.console), "") << length;
    // Removed at the run-time error like every lock the program holds.
    EXPECT_FALSE(Exists(lock)) << length;
    EXPECT_EQ(fresh.console.errors(),
              "statwrd: cannot read " + file + ": the file ends within a record (error 100)\n")
        << length;
    EXPECT_EQ(ReadFile(file).size(), length);
  }
}

TEST_F(SettingsFileTest, ALoadReadsRecordZeroOnly) {
  std::string record = PatternedRecord(dir.path());
  WriteFile(file, record + "trailing bytes of no use");
  EXPECT_EQ(Load(), 0) << Console();
  EXPECT_EQ(Bytes(settings), record);
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"STATWRD.DAT"});
}

TEST_F(SettingsFileTest, ASaveChangesTheDateAndNothingElse) {
  std::string record = PatternedRecord(dir.path());
  WriteFile(file, record);
  ASSERT_EQ(Load(), 0) << Console();
  EXPECT_EQ(Save(), 0) << Console();
  std::string expected = record;
  expected.replace(kLastRunYearOffset, 6, std::string("\xEA\x07\x0C\x00\x16\x00", 6));  // 2026-12-22
  EXPECT_EQ(ReadFile(file), expected);
  EXPECT_EQ(Console(), "");
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"STATWRD.DAT"});

  // The date is the clock's of the moment of the save.
  DateTime later = TestDate();
  later.year = 2027;
  later.month = 1;
  later.day = 2;
  t.clock.set(later);
  EXPECT_EQ(Save(), 0);
  expected.replace(kLastRunYearOffset, 6, std::string("\xEB\x07\x01\x00\x02\x00", 6));
  EXPECT_EQ(ReadFile(file), expected);
}

// Each save killed between its write and its rename left a temporary file;
// the next save removes the old ones and leaves one that another program's
// save may still be writing.
TEST_F(SettingsFileTest, ASaveRemovesWhatKilledSavesLeft) {
  WriteFile(file, PatternedRecord(dir.path()));
  ASSERT_EQ(Load(), 0) << Console();
  WriteFile(dir / ".STATWRD.DAT.kiLLed", "part of an old save");
  WriteFile(dir / ".STATWRD.DAT.under1", "a save under way");
  std::filesystem::last_write_time(
      dir / ".STATWRD.DAT.kiLLed",
      std::filesystem::file_time_type::clock::now() - std::chrono::minutes(10));
  EXPECT_EQ(Save(), 0) << Console();
  EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{".STATWRD.DAT.under1", "STATWRD.DAT"}));
}

TEST_F(SettingsFileTest, AStoredProgramDirOfAnotherPlaceIsNotFollowed) {
  // The installation was copied here from another directory that still
  // holds its own settings, or from DOS.
  ScratchDir other;
  const std::string others = PatternedRecord(other.path());
  WriteFile(other / "STATWRD.DAT", others);
  for (const std::string& stored : {other.path(), std::string("C:\\BBS\\STATWRD\\")}) {
    std::string record = PatternedRecord(stored);
    WriteFile(file, record);
    SettingsRecord s;
    TestPlatform fresh(dir.path());
    int code = fresh.platform.Run([&] {
      InitProgramDir(fresh.platform, s);
      LoadSettings(fresh.platform, s);
      EXPECT_EQ(s.ProgramDir(), dir.path());
      EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"STATWRD.DAT"}) << "unlocked here";
      SaveSettings(fresh.platform, s);
    });
    EXPECT_EQ(code, 0) << stored << ConsoleText(fresh.console);
    EXPECT_EQ(ReadFile(other / "STATWRD.DAT"), others) << stored;
    EXPECT_EQ(Entries(other.path()), std::vector<std::string>{"STATWRD.DAT"}) << stored;
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"STATWRD.DAT"}) << stored;
    // The save went here; all but ProgramDir and the date are as loaded.
    std::string saved = ReadFile(file);
    ASSERT_EQ(saved.size(), record.size());
    EXPECT_EQ(saved.substr(0, kProgramDirOffset), record.substr(0, kProgramDirOffset));
    EXPECT_EQ(saved.substr(kCheckFlagsOffset, kLastRunYearOffset - kCheckFlagsOffset),
              record.substr(kCheckFlagsOffset, kLastRunYearOffset - kCheckFlagsOffset));
    EXPECT_EQ(saved.substr(kLastRunYearOffset), std::string("\xEA\x07\x0C\x00\x16\x00", 6));
  }
}

TEST_F(SettingsFileTest, ASaveThatFailsLeavesTheOldFileWholeAndNoLock) {
  const std::string record = PatternedRecord(dir.path());
  MakeDir(dir / "Swapped");
  MakeDir(dir / "Swapped/STATWRD.DAT");
  WriteFile(dir / "Gone", "a file where a directory was");
  struct Case {
    const char* what;
    bool disk_full;
    std::string program_dir;
    std::string lock;  // "" when none could be made
  } cases[] = {
      {"the new file cannot be written", true, dir.path(), lock},
      {"a directory where the file should be", false, dir / "Swapped/", dir / "Swapped/STATWRD.DAX"},
      {"the program's directory is now a file", false, dir / "Gone/", ""},
  };
  for (const Case& c : cases) {
    if (c.disk_full && !FileSizeLimit::Available()) continue;  // no such limit on this host
    WriteFile(file, record);
    SettingsRecord s;
    std::copy(record.begin(), record.end(), s.bytes.begin());
    s.SetProgramDir(c.program_dir);
    TestPlatform fresh(dir.path());
    int code;
    {
      std::optional<FileSizeLimit> limit;
      if (c.disk_full) limit.emplace(kSettingsSize - 1);
      code = fresh.platform.Run([&] { SaveSettings(fresh.platform, s); });
    }
    EXPECT_EQ(code, 1) << c.what << ": " << fresh.console.reported();
    EXPECT_EQ(ConsoleText(fresh.console), "  Error Writing to file: " + c.program_dir +
                                              "STATWRD.DAT.\n"
                                              "  Please Correct and try again.\n")
        << c.what;
    EXPECT_EQ(fresh.console.reported(), "") << c.what;
    EXPECT_EQ(ReadFile(file), record) << c.what;
    if (!c.lock.empty()) {
      EXPECT_FALSE(Exists(c.lock)) << c.what << ": removed at the stop";
    }
  }
  // No temporary file stays behind.
  EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"Gone", "STATWRD.DAT", "Swapped"}));
  EXPECT_EQ(Entries(dir / "Swapped"), std::vector<std::string>{"STATWRD.DAT"});
}

}  // namespace
}  // namespace warden
