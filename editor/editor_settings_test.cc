/*
 * Checks how the editor loads, tidies and saves its settings file. The load and save tests give
 * each Editor a scratch directory of its own, put a file there or none, and make the call inside
 * Run, whose result is the exit code. They then compare the file, the record, the console or the
 * directory listing with what is expected. The NormaliseSettings tests touch no files and look at
 * the record alone. Several expectations use literal byte offsets, so they also pin the layout of
 * the record.
 */
#include "editor/editor_settings.h"

#include <dirent.h>

#include <algorithm>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "tests/editor_session.h"
#include "tests/file_size_limit.h"

namespace warden {
namespace {

// The editor's record and platform, its program in a scratch directory.
struct Editor {
  // The load and the save take their path from the record, so the program directory must be set
  // before either runs.
  Editor() : rig(dir.path(), "ward-cfg") { settings.SetProgramDir(dir.path()); }
  std::string Path() const { return dir / "STATWRD.DAT"; }
  int Run(const std::function<void()>& body) { return rig.platform.Run(body); }
  std::string Record() const {
    return std::string(reinterpret_cast<const char*>(settings.bytes.data()), kSettingsSize);
  }
  // Copies without a bounds check, so bytes must not be longer than the record.
  void SetRecord(const std::string& bytes) {
    std::copy(bytes.begin(), bytes.end(), settings.bytes.begin());
  }
  // Must stay declared before rig: members are built in this order, and rig's constructor needs
  // dir.path().
  ScratchDir dir;
  Rig rig;
  SettingsRecord settings;
};


// Every byte set, so that a field changed by mistake shows.
Bytes Patterned() {
  Bytes b;
  // Since 7 and 256 share no factor, the pattern repeats only after 256 bytes: byte 0 is 3, byte 1
  // is 10, byte 36 is 255 and byte 37 wraps to 6.
  for (size_t i = 0; i < b.data.size(); ++i) b.data[i] = static_cast<char>(i * 7 + 3);
  return b;
}

TEST(LoadOrCreateSettings, NoFileOrAnEmptyOneGetsTheDefaultsWrittenAtOnce) {
  // The two cases take different branches, a create for the missing file and a replace for the
  // empty one, but must end with the same bytes.
  for (bool empty_file : {false, true}) {
    Editor e;
    if (empty_file) WriteFile(e.Path(), "");
    EXPECT_EQ(e.Run([&] { LoadOrCreateSettings(e.rig.platform, e.settings); }), 0);
    std::string want = NewFile(e.dir.path()).data;
    EXPECT_EQ(FirstDifference(ReadFile(e.Path()), want), "") << "empty file " << empty_file;
    EXPECT_EQ(FirstDifference(e.Record(), want), "") << "empty file " << empty_file;
    // The listing also shows that no lock or half-written file stays behind.
    EXPECT_EQ(Entries(e.dir.path()), std::vector<std::string>{"STATWRD.DAT"});
  }
}

TEST(LoadOrCreateSettings, ShortFileIsReadError100AndStaysAsItWas) {
  // One byte is enough for a file not to count as empty, so it is read and not replaced with
  // defaults. 4795 bytes end inside the last word of the date, which starts at 4794.
  for (size_t size : {1, 1546, 4795}) {
    Editor e;
    std::string bytes(size, 'x');
    WriteFile(e.Path(), bytes);
    EXPECT_EQ(e.Run([&] { LoadOrCreateSettings(e.rig.platform, e.settings); }), 100) << size;
    EXPECT_EQ(e.rig.console.reported(), "Runtime error 100 at 0000:0000.\n");
    EXPECT_EQ(ReadFile(e.Path()), bytes);
  }
}

TEST(LoadOrCreateSettings, ReadsTheFileAndKeepsTheDirectoryItWasReadFrom) {
  Editor e;
  Bytes file = Patterned();
  // Offset 512 holds the program directory. The file names another one, as if it had been moved
  // since it was saved.
  file.Str(512, "C:\\ELSEWHERE\\");
  WriteFile(e.Path(), file.data);
  EXPECT_EQ(e.Run([&] { LoadOrCreateSettings(e.rig.platform, e.settings); }), 0);
  // Starts from the file's own bytes and replaces the one field, so a change to anything else by
  // the load shows up.
  Bytes want = file;
  want.Str(512, e.dir.path());
  EXPECT_EQ(FirstDifference(e.Record(), want.data), "");
  EXPECT_EQ(ReadFile(e.Path()), file.data);
  EXPECT_EQ(Entries(e.dir.path()), std::vector<std::string>{"STATWRD.DAT"});
}

TEST(LoadOrCreateSettings, FailedCreateReportsAndLeavesNoFile) {
  if (!FileSizeLimit::Available()) GTEST_SKIP() << "no file size limit on this host";
  Editor e;
  int code;
  {
    // The limit is smaller than the record, so the write cannot finish. The inner block ends the
    // limit before the checks run.
    FileSizeLimit full(1000);
    code = e.Run([&] { LoadOrCreateSettings(e.rig.platform, e.settings); });
  }
  EXPECT_EQ(code, 1);
  std::vector<std::string> want = {"  Error Writing to file: " + e.Path() + ".",
                                   "  Please Correct and try again."};
  EXPECT_EQ(e.rig.console.lines(), want);
  // Nothing is left behind: no settings file, whole or part, and no lock.
  EXPECT_EQ(Entries(e.dir.path()), std::vector<std::string>{});
}

TEST(NormaliseSettings, Directories) {
  struct Case {
    std::string game_dir, game_dir_after;
    std::string log_path, log_path_after;
    int log_enabled;
  } cases[] = {
      {"D:\\GAMES\\LORD", "D:\\GAMES\\LORD\\", "D:\\LOGS", "D:\\LOGS\\", 1},
      {"C:\\LORD\\  ", "C:\\LORD\\", "D:\\LOGS\\ ", "D:\\LOGS\\", 1},
      {"", "\\", "", "", 0},
      {"   ", "\\", "   ", "", 0},
      {"/srv/bbs/lord/", "/srv/bbs/lord/", "/var/log/warden/", "/var/log/warden/", 1},
      // A Linux path gets "/"; one that holds a "\\" is a DOS path.
      {"/srv/bbs/lord", "/srv/bbs/lord/", "/var/log", "/var/log/", 1},
      {"lord/game", "lord/game/", "../logs", "../logs/", 1},
      {"D:\\BBS/LORD", "D:\\BBS/LORD\\", "\\logs/x", "\\logs/x\\", 1},
      {"/srv/bbs/lord/ ", "/srv/bbs/lord/", " ", "", 0},
      {"  lord", "  lord\\", " logs", " logs\\", 1},
  };
  for (const Case& c : cases) {
    // Both starting values must give the same result, as the flag follows from the log path alone.
    for (uint8_t enabled_before : {0, 1}) {
      SettingsRecord s;
      s.SetGameDir(c.game_dir);
      s.SetLogPath(c.log_path);
      s.LogEnabled() = enabled_before;
      NormaliseSettings(s);
      EXPECT_EQ(s.GameDir(), c.game_dir_after) << '"' << c.game_dir << '"';
      EXPECT_EQ(s.LogPath(), c.log_path_after) << '"' << c.log_path << '"';
      EXPECT_EQ(s.LogEnabled(), c.log_enabled) << '"' << c.log_path << '"';
    }
  }
}

TEST(NormaliseSettings, MaximaBelowOneAreRaised) {
  struct Case {
    int level;
    LimitColumn column;
    int16_t value, after;
  } cases[] = {
      {3, kMaxHitPoints, 0, 1},   {12, kMaxUserFights, -5, 1}, {1, kMaxKids, -32768, 1},
      {5, kMaxCharm, 1, 1},       {6, kMaxStrength, 32767, 32767}, {7, kMaxDefense, 2, 2},
      {9, kMaxForestFights, -1, 1},
  };
  // Filled with a valid 9 first, so that a cell changed by mistake can be told from one the cases
  // set.
  SettingsRecord s;
  for (int level = 1; level <= kLevels; ++level)
    for (int c = 0; c < kLimitColumnCount; ++c) s.SetLimit(level, static_cast<LimitColumn>(c), 9);
  for (const Case& c : cases) s.SetLimit(c.level, c.column, c.value);
  NormaliseSettings(s);
  for (const Case& c : cases)
    EXPECT_EQ(s.Limit(c.level, c.column), c.after) << "level " << c.level << " column " << c.column;
  // These two cells stand right beside raised ones, level 1 kids and level 12 user fights, and
  // must keep their 9.
  EXPECT_EQ(s.Limit(1, kMaxHitPoints), 9);
  EXPECT_EQ(s.Limit(12, kMaxForestFights), 9);
}

TEST(NormaliseSettings, ExemptNamesLoseTrailingBlanksOnly) {
  // Only spaces at the end go; a final tab stays, as do leading and inner spaces. The table needs
  // a pair for each exempt slot, since a row left out would hold null pointers.
  const char* names[kExemptCount][2] = {
      {"Bob  ", "Bob"}, {"  Al ", "  Al"}, {"   ", ""},     {"", ""},
      {"Sir Bob", "Sir Bob"}, {"tab\t", "tab\t"}, {"x ", "x"}, {" ", ""},
      {"`2Red  ", "`2Red"}, {"Z", "Z"},
  };
  SettingsRecord s;
  for (int i = 0; i < kExemptCount; ++i) s.SetExemptPlayer(i, names[i][0]);
  NormaliseSettings(s);
  for (int i = 0; i < kExemptCount; ++i) EXPECT_EQ(s.ExemptPlayer(i), names[i][1]) << i;
}

TEST(NormaliseSettings, ATidyRecordIsLeftByteForByte) {
  // The fields that NormaliseSettings may rewrite get tidy values below; the rest keep the
  // pattern, so a stray write shows.
  Bytes b = Patterned();
  b.Str(0, "C:\\G\\");
  b.Str(256, "D:\\L\\");
  b.Byte(775, 1);
  for (int level = 1; level <= 12; ++level)
    for (int c = 0; c < 7; ++c) b.Max(level, c, level * 10 + c);
  for (int i = 0; i < 10; ++i) b.Str(2062 + 256 * i, "N" + std::to_string(i));
  b.Word(776, -300);  // a threshold below -1 is saved as it is
  Editor e;
  e.SetRecord(b.data);
  NormaliseSettings(e.settings);
  EXPECT_EQ(FirstDifference(e.Record(), b.data), "");
}

TEST(SaveEditedSettings, WritesTheTidiedRecordByteForByte) {
  Editor e;
  Bytes in = Patterned();
  in.Str(0, "D:\\GAMES\\LORD  ");
  in.Str(256, "D:\\LOGS");
  // Logging is off although a log path is set, so the save has to turn it on.
  in.Byte(775, 0);
  in.Str(512, e.dir.path());
  for (int level = 1; level <= 12; ++level)
    for (int c = 0; c < 7; ++c) in.Max(level, c, level * 10 + c);
  in.Max(2, 0, 0);
  in.Max(11, 6, -5);
  for (int i = 0; i < 10; ++i) in.Str(2062 + 256 * i, "N" + std::to_string(i));
  in.Str(2062 + 256 * 3, "Bob  ");
  // There is no settings file to take a newer date from, so these three words must be written as
  // they were loaded.
  in.Word(4790, 2025);
  in.Word(4792, 6);
  in.Word(4794, 7);
  e.SetRecord(in.data);
  EXPECT_EQ(e.Run([&] { SaveEditedSettings(e.rig.platform, e.settings); }), 0);

  // Lengths change and separators are added; the characters after a
  // string's length stay as they were.
  Bytes want = in;
  // "D:\GAMES\LORD" has 13 characters once its two blanks are trimmed, and the separator makes 14.
  // The length is at offset 0, so character 14 is at offset 14; the second blank stays at 15,
  // beyond the length.
  want.Byte(0, 14);
  want.Byte(14, '\\');
  // The same sum for the log path: 7 characters and a separator make 8, and the last one falls at
  // 256 + 8 = 264.
  want.Byte(256, 8);
  want.Byte(264, '\\');
  want.Byte(775, 1);
  want.Max(2, 0, 1);
  want.Max(11, 6, 1);
  // Trimming "Bob  " changes only the length byte, from 5 to 3.
  want.Byte(2062 + 256 * 3, 3);
  EXPECT_EQ(FirstDifference(ReadFile(e.Path()), want.data), "");
  EXPECT_EQ(Entries(e.dir.path()), std::vector<std::string>{"STATWRD.DAT"});
}

TEST(SaveEditedSettings, FailureKeepsTheOldFileWhole) {
  if (!FileSizeLimit::Available()) GTEST_SKIP() << "no file size limit on this host";
  Editor e;
  std::string old = NewFile(e.dir.path()).data;
  WriteFile(e.Path(), old);
  ASSERT_EQ(e.Run([&] { LoadOrCreateSettings(e.rig.platform, e.settings); }), 0);
  // A change that must not reach the file, so that the old contents can be told from the new.
  e.settings.SetGameDir("D:\\OTHER\\");
  int code;
  {
    FileSizeLimit full(1000);
    code = e.Run([&] { SaveEditedSettings(e.rig.platform, e.settings); });
  }
  EXPECT_EQ(code, 1);
  std::vector<std::string> want = {"  Error Writing to file: " + e.Path() + ".",
                                   "  Please Correct and try again."};
  EXPECT_EQ(e.rig.console.lines(), want);
  EXPECT_EQ(ReadFile(e.Path()), old);
  EXPECT_EQ(Entries(e.dir.path()), (std::vector<std::string>{"STATWRD.DAT"}));
}

}  // namespace
}  // namespace warden
