// The DOS file services on a real directory, the same on every host:
// text-file rules, files of records, the pending I/O error code, lock
// creation. What only POSIX can set up (symlinks, modes, limits) is in
// files-posix_test.cc, the Windows forms in files-win32_test.cc.
#include "platform/files.h"

#include <cstdio>
#include <filesystem>
#include <regex>

#include <gtest/gtest.h>

#include "platform/files_testing.h"
#include "platform/halt.h"
#include "tests/test_support.h"

namespace warden {
namespace {

// Exercises text and record files by writing known bytes into the fixture's directory, driving
// them through the shared `files` object, then comparing what was read, the bytes left on disk or
// the directory's entries. Many cases store a name in one spelling and open it in another, so
// lookup has to ignore letter case. Failures take two routes: normally RunTimeError catches the
// code that ends the operation, while inside an IoChecksOff scope the code stays pending in
// `files` until IoResult takes it. A code left pending affects later calls, so it has to be taken
// or checked.
TEST_F(FilesTest, ReadsLinesByTheDosTextRules) {
  using Lines = std::vector<std::string>;
  // The longest line ReadLines returns. With 256 characters before the LF, the last one falls in
  // the skipped rest, yet the LF there still ends the line and "next" is read whole.
  const std::string x255(255, 'x');
  struct Case {
    const char* what;
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"CR LF ends lines", "a\r\nb\r\n", {"a", "b"}},
      {"CR alone ends a line", "a\rb", {"a", "b"}},
      {"LF alone ends a line", "a\nb\n", {"a", "b"}},
      {"LF before CR LF: two line ends", "a\n\r\nb", {"a", "", "b"}},
      {"LF then CR: two line ends", "a\n\rb", {"a", "", "b"}},
      {"LF ends a line of 255 characters", x255 + "x\nnext", {x255, "next"}},
      {"Ctrl-Z after LF",
       "a\n\x1a"
       "b\n",
       {"a"}},
      {"empty lines", "a\r\n\r\n\r\r\nb", {"a", "", "", "", "b"}},
      {"no line end at the end", "abc", {"abc"}},
      {"empty file", "", {}},
      {"Ctrl-Z ends the file",
       "ab\x1a"
       "cd\r\nef\r\n",
       {"ab"}},
      {"Ctrl-Z first",
       "\x1a"
       "ab\r\n",
       {}},
      {"Ctrl-Z after CR", "a\r\x1a\r\n", {"a"}},
      {"255 characters", x255 + "\r\nnext", {x255, "next"}},
      {"the rest of a long line is skipped", std::string(300, 'x') + "\r\nnext", {x255, "next"}},
      {"a Ctrl-Z in the skipped rest still ends the file",
       std::string(280, 'x') + "\x1a" + "yy\r\nzz",
       {x255}},
      // The read buffer ends between the CR and its LF.
      {"CR LF split across a buffer",
       std::string(65535, 'y') + "\r\nz",
       {std::string(255, 'y'), "z"}},
      {"bytes above 127 and NULs are characters",
       std::string("\xB3\0\xFF\r\n", 5),
       {std::string("\xB3\0\xFF", 3)}},
  };
  for (const Case& c : cases) {
    WriteFile(dir / "T.TXT", c.bytes);
    EXPECT_EQ(ReadLines(dir / "t.txt"), c.lines) << c.what;
    // Reaching the end, by Ctrl-Z or by running out of bytes, is no failure and leaves no code
    // behind.
    EXPECT_EQ(files.pending(), 0) << c.what;
  }
}

TEST_F(FilesTest, CreateTextWritesCrLfLinesAndNoCtrlZ) {
  // Longer than the 14 bytes written below, so leftover old text would show if CreateText did not
  // empty the file.
  WriteFile(dir / "OUT.TXT", "a longer old content\r\n\x1a");
  DosFile f;
  files.CreateText(f, dir / "out.txt");
  files.WriteLine(f, "one");
  files.WriteLine(f, "");
  // The explicit length keeps the NUL inside the string. Control characters within a line go out
  // unchanged; only the line end becomes CR LF.
  files.WriteLine(f, std::string("t\nw\0o", 5));
  files.Close(f);
  EXPECT_EQ(ReadFile(dir / "OUT.TXT"), std::string("one\r\n\r\nt\nw\0o\r\n", 14));
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"OUT.TXT"});
}

// Only the last 128 bytes are searched, and the file is cut at the first Ctrl-Z found there. In a
// 200-byte file the search starts at 200 - 128 = 72: a Ctrl-Z at 72 cuts the file, one at 71 stays
// and the new line goes after byte 199.
TEST_F(FilesTest, AppendCutsAtTheFirstCtrlZOfTheTail) {
  struct Case {
    const char* what;
    bool exists;
    std::string before;
    std::string after;  // after appending "new"
  } cases[] = {
      {"missing file is created", false, "", "new\r\n"},
      {"empty file", true, "", "new\r\n"},
      {"plain text", true, "old\r\n", "old\r\nnew\r\n"},
      {"no line end", true, "old", "oldnew\r\n"},
      {"Ctrl-Z at the end", true, "old\r\n\x1a", "old\r\nnew\r\n"},
      {"the first of two", true, "old\x1a" "x\x1a", "oldnew\r\n"},
      {"whole file when shorter than 128", true, "a\x1a" + std::string(98, 'b'), "anew\r\n"},
      {"exactly 128 bytes, Ctrl-Z first", true, "\x1a" + std::string(127, 'b'), "new\r\n"},
      // 200 bytes: the tail is bytes 72 to 199.
      {"first byte of the tail", true, std::string(72, 'a') + "\x1a" + std::string(127, 'b'),
       std::string(72, 'a') + "new\r\n"},
      {"just before the tail", true, std::string(71, 'a') + "\x1a" + std::string(128, 'b'),
       std::string(71, 'a') + "\x1a" + std::string(128, 'b') + "new\r\n"},
  };
  for (const Case& c : cases) {
    // The previous case may have left either spelling. On a case-sensitive host they are two
    // files, and a leftover would spoil the check of the entries.
    for (const char* n : {"LOG.TXT", "log.txt"}) std::remove((dir / n).c_str());
    if (c.exists) WriteFile(dir / "LOG.TXT", c.before);
    Append(dir / "log.txt", {"new"});
    // An existing file keeps its spelling on disk; a new one takes the spelling passed to Append.
    std::string on_disk = c.exists ? "LOG.TXT" : "log.txt";
    EXPECT_EQ(ReadFile(dir / on_disk), c.after) << c.what;
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{on_disk}) << c.what;
    EXPECT_EQ(files.pending(), 0) << c.what;
  }
}

TEST_F(FilesTest, AppendCreatesWithTheSpellingGivenAndKeepsWhatIsThere) {
  Append(dir / "mail7.dat", {"first"});
  EXPECT_EQ(ReadFile(dir / "mail7.dat"), "first\r\n");
  // A second append, spelled otherwise, finds the same file and empties
  // nothing.
  Append(dir / "MAIL7.DAT", {"second", "third"});
  EXPECT_EQ(ReadFile(dir / "mail7.dat"), "first\r\nsecond\r\nthird\r\n");
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"mail7.dat"});
}

// The count is the length divided by the record size, rounded down: 25 bytes in records of 10 give
// 2, with 5 bytes ignored.
TEST_F(FilesTest, RecordCountIgnoresAPartialRecord) {
  struct Case {
    size_t length;
    int size;
    long count;
  } cases[] = {{0, 10, 0}, {9, 10, 0}, {10, 10, 1}, {25, 10, 2}, {4796, 4796, 1}, {4795, 4796, 0}};
  for (const Case& c : cases) {
    WriteFile(dir / "R.DAT", std::string(c.length, 'r'));
    DosFile f;
    files.OpenRecords(f, dir / "r.dat", c.size, false);
    EXPECT_EQ(files.RecordCount(f), c.count) << c.length << "/" << c.size;
    files.Close(f);
  }
}

TEST_F(FilesTest, RecordsAreReadAndWrittenInPlace) {
  WriteFile(dir / "R.DAT", "AAAAABBBBBCCCCC");
  DosFile f;
  files.OpenRecords(f, dir / "r.dat", 5, true);
  uint8_t record[5];
  // Positions count records, not bytes: with records of 5, record 1 starts at byte 5.
  files.Seek(f, 1);
  files.WriteRecord(f, reinterpret_cast<const uint8_t*>("XXXXX"));
  // The position moved on to record 2.
  files.ReadRecord(f, record);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(record), 5), "CCCCC");
  files.Seek(f, 0);
  files.ReadRecord(f, record);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(record), 5), "AAAAA");
  // Record 3 is just past the last one, so writing there lengthens the file from 15 to 20 bytes.
  // RecordCount must see this before the file is closed.
  files.Seek(f, 3);
  files.WriteRecord(f, reinterpret_cast<const uint8_t*>("DDDDD"));
  EXPECT_EQ(files.RecordCount(f), 4);
  files.Close(f);
  EXPECT_EQ(ReadFile(dir / "R.DAT"), "AAAAAXXXXXCCCCCDDDDD");
}

TEST_F(FilesTest, AShortRecordReadIsError100) {
  WriteFile(dir / "R.DAT", "AAAAABB");
  DosFile f;
  files.OpenRecords(f, dir / "R.DAT", 5, false);
  uint8_t record[5];
  files.ReadRecord(f, record);
  // The first read took 5 of the 7 bytes. Only "BB" is left, and a partial record is an error, not
  // a short result.
  EXPECT_EQ(RunTimeError([&] { files.ReadRecord(f, record); }), kDosReadError);
  {
    IoChecksOff unchecked(files);
    // Record 9 would start at byte 45, far past the end. Reading no bytes at all gives the same
    // code as reading too few.
    files.Seek(f, 9);
    files.ReadRecord(f, record);
  }
  EXPECT_EQ(files.IoResult(), kDosReadError);
  files.Close(f);
}

// A missing last component gives "file not found"; a missing earlier one, or a plain file in its
// place, gives "path not found".
TEST_F(FilesTest, FailuresGiveTheirDosNumbers) {
  MakeDir(dir / "Sub");
  WriteFile(dir / "Plain.Dat", "p");
  struct Case {
    const char* what;
    std::string name;
    int code;
  } cases[] = {
      {"missing file", dir / "none.dat", kDosFileNotFound},
      {"missing directory", dir / "nodir/none.dat", kDosPathNotFound},
      {"missing directory with backslashes", dir / "nodir\\deeper\\none.dat", kDosPathNotFound},
      {"a file as a directory", dir / "plain.dat/x.dat", kDosPathNotFound},
      {"drive letter", "C:\\LORD\\PLAYER.DAT", kDosPathNotFound},
      {"a directory is no file", dir / "SUB", kDosAccessDenied},
  };
  for (const Case& c : cases) {
    DosFile f;
    EXPECT_EQ(RunTimeError([&] { files.OpenText(f, c.name); }), c.code) << c.what;
    // A failed open leaves the DosFile closed, so the same `f` can serve the next attempt.
    EXPECT_FALSE(f.is_open()) << c.what;
    EXPECT_EQ(RunTimeError([&] { files.OpenRecords(f, c.name, 10, true); }), c.code) << c.what;
    // Appending creates a missing file, so only the path errors remain.
    if (c.code != kDosFileNotFound) {
      EXPECT_EQ(RunTimeError([&] { files.AppendText(f, c.name); }), c.code) << c.what;
    }
  }
  // Opening for records does not create a missing file, and the failed appends leave nothing
  // behind either.
  EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"Plain.Dat", "Sub"}));
}

TEST_F(FilesTest, WithChecksOffTheCodeWaitsForIoResult) {
  DosFile f;
  {
    IoChecksOff unchecked(files);
    files.OpenText(f, dir / "none.txt");
    EXPECT_EQ(files.pending(), kDosFileNotFound);
    // Other file operations go ahead, and a new failure replaces the code.
    files.OpenText(f, dir / "nodir/none.txt");
    EXPECT_EQ(files.pending(), kDosPathNotFound);
  }
  // The code outlives the IoChecksOff scope. pending() only looks at it, whereas IoResult also
  // clears it, so the second call gives 0.
  EXPECT_EQ(files.IoResult(), kDosPathNotFound);
  EXPECT_EQ(files.IoResult(), 0);
}

TEST_F(FilesTest, APendingCodeStopsTextReadsAndWrites) {
  WriteFile(dir / "IN.TXT", "first\r\nsecond\r\n");
  DosFile in, out;
  files.OpenText(in, dir / "IN.TXT");
  files.CreateText(out, dir / "OUT.TXT");
  {
    IoChecksOff unchecked(files);
    DosFile missing;
    files.OpenText(missing, dir / "none.txt");
    // Two lines are still unread, but a pending code reports the end, so a loop that reads until
    // EndOfText stops.
    EXPECT_TRUE(files.EndOfText(in));
    EXPECT_EQ(files.ReadLine(in), "");
    files.WriteLine(out, "lost");
    // Still the code from the failed open: the three calls that did nothing have not replaced it.
    EXPECT_EQ(files.IoResult(), kDosFileNotFound);
  }
  // Nothing was read or written meanwhile.
  EXPECT_FALSE(files.EndOfText(in));
  EXPECT_EQ(files.ReadLine(in), "first");
  files.WriteLine(out, "kept");
  files.Close(in);
  files.Close(out);
  EXPECT_EQ(ReadFile(dir / "OUT.TXT"), "kept\r\n");
}

TEST_F(FilesTest, ACodeNobodyReadsFailsTheNextTestedOperation) {
  WriteFile(dir / "R.DAT", "0123456789");
  {
    IoChecksOff unchecked(files);
    DosFile missing;
    files.OpenText(missing, dir / "none.txt");
  }
  // The open itself succeeds; the code left over ends the program.
  DosFile f;
  // RunTimeError returns the older code, not one from this open, so `f` is open afterwards and
  // needs closing.
  EXPECT_EQ(RunTimeError([&] { files.OpenRecords(f, dir / "R.DAT", 5, false); }), kDosFileNotFound);
  // Ending the operation with the code also uses it up.
  EXPECT_EQ(files.pending(), 0);
  files.Close(f);

  // Console output is an error-tested operation too.
  TestPlatform t(dir.path());
  {
    // The platform has its own `files`, so its pending code is separate from the fixture's.
    IoChecksOff unchecked(t.files);
    DosFile missing;
    t.files.OpenText(missing, dir / "nodir/none.txt");
  }
  // WriteLn tests the code before it prints, so the text never reaches the console and Run returns
  // the code.
  EXPECT_EQ(t.platform.Run([&] { t.platform.WriteLn("never shown"); }), kDosPathNotFound);
  EXPECT_EQ(ConsoleText(t.console), "");
  EXPECT_EQ(t.console.reported(), "Runtime error 003 at 0000:0000.\n");
}

TEST(RuntimeErrorReport, ThreeDigitsAndALocation) {
  // Fixes the shape but accepts any location; the prefix check below covers the number, padded
  // with zeros so that 2 becomes 002.
  const std::regex form("Runtime error [0-9]{3} at [0-9A-F]{4}:[0-9A-F]{4}\\.\n");
  struct Case {
    int code;
    const char* start;
  } cases[] = {{2, "Runtime error 002 at "}, {5, "Runtime error 005 at "},
               {100, "Runtime error 100 at "}, {162, "Runtime error 162 at "}};
  for (const Case& c : cases) {
    std::string report = RuntimeErrorReport(c.code);
    EXPECT_TRUE(std::regex_match(report, form)) << report;
    EXPECT_EQ(report.rfind(c.start, 0), 0u) << report;
  }
}

TEST_F(FilesTest, CreateLockMakesAnUpperCaseFileOnce) {
  MakeDir(dir / "Game");
  // The result 1 means this call made the file. Only the file name is put in capitals; the
  // directory is found under its existing spelling, "Game".
  EXPECT_EQ(files.CreateLock(dir / "game/player.daX"), 1);
  EXPECT_EQ(Entries(dir / "Game"), std::vector<std::string>{"PLAYER.DAX"});
  EXPECT_EQ(ReadFile(dir / "Game/PLAYER.DAX"), "");
  // There already, in whatever spelling.
  EXPECT_EQ(files.CreateLock(dir / "GAME/Player.Dax"), 0);
  // A lower-case file already on disk also counts as the lock, so no MAIL3.DAX appears beside it.
  WriteFile(dir / "Game/mail3.dax", "");
  EXPECT_EQ(files.CreateLock(dir / "game/MAIL3.DAX"), 0);
  EXPECT_EQ(Entries(dir / "Game"), (std::vector<std::string>{"PLAYER.DAX", "mail3.dax"}));
  // Finding the lock already there is told by the result 0 alone, not by a pending code.
  EXPECT_EQ(files.pending(), 0);
}

}  // namespace
}  // namespace warden
