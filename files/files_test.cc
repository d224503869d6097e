// The DOS file services on a real directory: text-file rules, files of
// records, the pending I/O error code, the presence tests, lock creation and
// the replacement of a file by rename.
#include "files/files.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include "files/files_testing.h"
#include "host/halt.h"
#include "tests/faulty_file_system.h"
#include "tests/file_size_limit.h"
#include "tests/scratch_dir.h"
#include "tests/test_clock.h"
#include "tests/test_file_system.h"

namespace warden {
namespace {

// The bytes go in as T.TXT and are asked for as t.txt, so the rows also depend on the lookup that
// ignores case.
TEST_F(FilesTest, ReadsLinesByTheDosTextRules) {
  using Lines = std::vector<std::string>;
  // 255 characters is the longest line a read hands out. In the row x255 + "x\nnext" the 256th
  // character is dropped, and the LF after it still ends the line, so "next" comes out whole.
  const std::string x255(255, 'x');
  // The Ctrl-Z literals are split because a hex escape takes in any hex digit that follows:
  // "\x1ab" would be read as one escape, not as Ctrl-Z and "b". In the split CR LF row, 65535
  // characters and the CR fill 65536 bytes, so the LF is the first byte of the next buffer. A
  // reader that forgot the CR there would give an empty line before "z". The row with a NUL gives
  // its length, 5, since the NUL would otherwise end the string.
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
    // Reaching the end of the data or a Ctrl-Z is an ordinary end of text and must leave no error
    // code behind.
    EXPECT_EQ(files.pending(), 0) << c.what;
  }
}

TEST_F(FilesTest, TextWritesCrLfLinesAndNoCtrlZ) {
  // A DOS editor's empty file: its Ctrl-Z goes, the lines take its place.
  WriteFile(dir / "OUT.TXT", "\x1a");
  DosFile f;
  files.AppendText(f, dir / "out.txt");
  files.WriteLine(f, "one");
  files.WriteLine(f, "");
  // A lone LF and a NUL inside a line are written as they stand; the line end is added after the
  // last character. The length of 5 keeps the part behind the NUL.
  files.WriteLine(f, std::string("t\nw\0o", 5));
  files.Close(f);
  EXPECT_EQ(ReadFile(dir / "OUT.TXT"), std::string("one\r\n\r\nt\nw\0o\r\n", 14));
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"OUT.TXT"});
}

TEST_F(FilesTest, ADosFileOpenedAgainHoldsNothingOfItsLastFile) {
  // The checker opens one DosFile again and again, its storage kept: each
  // open must be as a new one's, whatever the last left (a text half read,
  // a text read to its end, a file appended to).
  WriteFile(dir / "A.TXT", "a long first line of the first file\r\nsecond\r\n");
  WriteFile(dir / "B.TXT", "b\r\n");
  DosFile f;
  files.OpenText(f, dir / "a.txt");
  EXPECT_EQ(files.ReadLine(f), "a long first line of the first file");
  // Closed with "second" still unread: if the buffer or its position outlived the close, the next
  // file would begin with that line instead of "b".
  files.Close(f);
  files.OpenText(f, dir / "b.txt");
  // The path kept in the DosFile has the spelling found on disk, not the one asked for.
  EXPECT_EQ(f.path, dir / "B.TXT");
  EXPECT_EQ(files.ReadLine(f), "b");
  EXPECT_TRUE(files.EndOfText(f));
  files.Close(f);
  files.AppendText(f, dir / "c.txt");
  files.WriteLine(f, "c");
  files.Close(f);
  // The DosFile was last used for appending, so this open must also turn it back into a reader
  // that starts at the first byte.
  files.OpenText(f, dir / "A.TXT");
  EXPECT_EQ(files.ReadLine(f), "a long first line of the first file");
  EXPECT_EQ(files.ReadLine(f), "second");
  EXPECT_TRUE(files.EndOfText(f));
  files.Close(f);
  EXPECT_EQ(ReadFile(dir / "C.TXT"), "c\r\n");
  EXPECT_EQ(files.IoResult(), 0);
}

// Append looks for a Ctrl-Z in the last 128 bytes of the file, or in the whole file when it is
// shorter, and cuts there before it writes. A Ctrl-Z further forward stays, and the new text goes
// behind it.
TEST_F(FilesTest, AppendCutsAtTheFirstCtrlZOfTheTail) {
  struct Case {
    const char* what;
    // Tells a missing file from an empty one, since "before" is "" for both.
    bool exists;
    std::string before;
    // In the 200-byte rows the tail starts at 200 - 128 = 72. A Ctrl-Z at offset 72 is found, so
    // the file is cut to 72 bytes and "new" follows them. At offset 71 it lies one byte outside
    // the tail, so the 200 bytes stay and "new" is added after them.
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
    // Both spellings are removed so that the file of the row before cannot be found by the lookup,
    // which would spoil the "missing" row.
    for (const char* n : {"LOG.TXT", "log.txt"}) unlink((dir / n).c_str());
    if (c.exists) WriteFile(dir / "LOG.TXT", c.before);
    Append(dir / "log.txt", {"new"});
    std::string on_disk = "LOG.TXT";  // there, or made in upper case
    EXPECT_EQ(ReadFile(dir / on_disk), c.after) << c.what;
    // A single entry proves that the append went to the file that was there and did not make a
    // second one in another spelling.
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{on_disk}) << c.what;
    EXPECT_EQ(files.pending(), 0) << c.what;
  }
}

TEST_F(FilesTest, AppendCreatesInUpperCaseAndKeepsWhatIsThere) {
  // A new file is named as DOS names it, whatever the spelling asked for.
  Append(dir / "mail7.dat", {"first"});
  EXPECT_EQ(ReadFile(dir / "MAIL7.DAT"), "first\r\n");
  // A second append, spelled otherwise, finds the same file and empties
  // nothing; a file that is there keeps its spelling.
  Append(dir / "Mail7.Dat", {"second", "third"});
  EXPECT_EQ(ReadFile(dir / "MAIL7.DAT"), "first\r\nsecond\r\nthird\r\n");
  WriteFile(dir / "news.txt", "old\r\n");
  Append(dir / "NEWS.TXT", {"new"});
  EXPECT_EQ(ReadFile(dir / "news.txt"), "old\r\nnew\r\n");
  EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"MAIL7.DAT", "news.txt"}));
}

// The count is the file length divided by the record size, rounded down: 25 bytes at size 10 make
// 2 records, and 4795 bytes at size 4796 make none.
TEST_F(FilesTest, RecordCountIgnoresAPartialRecord) {
  struct Case {
    size_t length;
    int size;
    long count;
  } cases[] = {{0, 10, 0}, {9, 10, 0}, {10, 10, 1}, {25, 10, 2}, {4796, 4796, 1}, {4795, 4796, 0}};
  for (const Case& c : cases) {
    WriteFile(dir / "R.DAT", std::string(c.length, 'r'));
    DosFile f;
    // The last argument is false here, where records are just counted; the tests that write
    // records pass true.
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
  // Positions count records from 0, so with a size of 5 this is byte 5, and the write replaces
  // bytes 5 to 9.
  files.Seek(f, 1);
  files.WriteRecord(f, reinterpret_cast<const uint8_t*>("XXXXX"));
  // The position moved on to record 2.
  files.ReadRecord(f, record);
  // A record has no NUL at its end, so the string is built with an explicit length; without it the
  // conversion would read past the array.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(record), 5), "CCCCC");
  files.Seek(f, 0);
  files.ReadRecord(f, record);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(record), 5), "AAAAA");
  // Record 3 is one past the last of the three. Writing there makes the file longer, from 15 to 20
  // bytes, so the count becomes 4.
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
  // The 7 bytes hold record 0 and 2 bytes of record 1. The part record is not handed out as a
  // short read: it is a failure, and with checks on a failure is a run-time error, whose number
  // RunTimeError gives back.
  EXPECT_EQ(RunTimeError([&] { files.ReadRecord(f, record); }), kDosReadError);
  {
    // With checks off the same failure leaves its code in the Files object. The code outlasts this
    // scope and is fetched by IoResult below.
    IoChecksOff unchecked(files);
    files.Seek(f, 9);
    files.ReadRecord(f, record);
  }
  EXPECT_EQ(files.IoResult(), kDosReadError);
  files.Close(f);
}

TEST_F(FilesTest, AFreshReadSeesWhatAnotherProgramWroteSinceTheBlock) {
  WriteFile(dir / "R.DAT", "AAAAABBBBBCCCCC");
  DosFile f;
  files.OpenRecords(f, dir / "R.DAT", 5, true);
  uint8_t record[5];
  auto text = [&] { return std::string(reinterpret_cast<char*>(record), 5); };
  files.ReadRecord(f, record);               // records 1 and 2 come with it
  WriteFile(dir / "R.DAT", "AAAAAbbbbbCC");  // rewritten and cut within record 2
  files.ReadRecord(f, record);
  EXPECT_EQ(text(), "BBBBB");  // the block's copy
  // The read before moved the position to record 2, so it has to be set back to the record that is
  // wanted fresh.
  files.Seek(f, 1);
  files.ReadRecordFresh(f, record);
  EXPECT_EQ(text(), "bbbbb");
  // The position stays on the record, for its write-back; the block has
  // the fresh copy.
  files.WriteRecord(f, reinterpret_cast<const uint8_t*>("XXXXX"));
  files.Seek(f, 1);
  // If the fresh read had moved the position, the write would have gone to record 2 and this would
  // give "bbbbb".
  files.ReadRecord(f, record);
  EXPECT_EQ(text(), "XXXXX");
  // A record the file no longer holds whole is a read error, and nothing
  // is written.
  EXPECT_EQ(RunTimeError([&] { files.ReadRecordFresh(f, record); }), kDosReadError);
  files.Close(f);
  EXPECT_EQ(ReadFile(dir / "R.DAT"), "AAAAAXXXXXCC");
}

// The number depends on which part of the path fails: a missing last name is "file not found",
// while a missing directory, a plain file used as a directory or a drive letter is "path not
// found". Backslashes separate directories as slashes do.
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
    // A failed open must leave the DosFile closed, because the same object is used for the next
    // attempts.
    EXPECT_FALSE(f.is_open()) << c.what;
    EXPECT_EQ(RunTimeError([&] { files.OpenRecords(f, c.name, 10, true); }), c.code) << c.what;
    // Appending creates a missing file, so only the path errors remain.
    if (c.code != kDosFileNotFound) {
      EXPECT_EQ(RunTimeError([&] { files.AppendText(f, c.name); }), c.code) << c.what;
    }
  }
  // The failed appends must not have made a file or a directory on their way to the error.
  EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"Plain.Dat", "Sub"}));
}

// The same file is reached directly, through links and through links with the default setting, so
// the refusal can be seen to depend on the Links argument and on the kind of file.
TEST_F(FilesTest, WithLinksRefusedOnlyARegularFileReachedWithoutALinkIsRead) {
  WriteFile(dir / "secret", "1secret\r\n");
  ASSERT_EQ(symlink((dir / "secret").c_str(), (dir / "WARNMSG.DAT").c_str()), 0);
  ASSERT_EQ(symlink((dir / "secret").c_str(), (dir / "STATWRD.DAT").c_str()), 0);
  // A plain blocking open of a FIFO for reading waits until some process opens it for writing. No
  // process does so here, so the refusal must come without that wait or the test would hang.
  ASSERT_EQ(mkfifo((dir / "FIFO.DAT").c_str(), 0600), 0);
  const std::string kLink =
      "a symbolic link, not followed: it could point this run at another user's file";
  struct Case {
    const char* what;
    std::function<void(DosFile&)> open;
    // An empty reason marks a row that must open; the loop then reads the line instead of checking
    // the failure.
    std::string reason;  // "" for a file that opens
  } cases[] = {
      {"text through a link",
       [&](DosFile& f) { files.OpenText(f, dir / "warnmsg.dat", Links::kRefuse); }, kLink},
      {"records through a link",
       [&](DosFile& f) { files.OpenRecords(f, dir / "STATWRD.DAT", 1, false, Links::kRefuse); },
       kLink},
      {"text from a FIFO", [&](DosFile& f) { files.OpenText(f, dir / "FIFO.DAT", Links::kRefuse); },
       "not a regular file"},
      {"the file itself", [&](DosFile& f) { files.OpenText(f, dir / "secret", Links::kRefuse); },
       ""},
      {"a link followed where it may be",
       [&](DosFile& f) { files.OpenText(f, dir / "WARNMSG.DAT"); }, ""},
  };
  for (const Case& c : cases) {
    DosFile f;
    int code = Untested(files, [&] { c.open(f); });
    if (c.reason.empty()) {
      EXPECT_EQ(code, 0) << c.what;
      EXPECT_EQ(files.ReadLine(f), "1secret") << c.what;
      files.Close(f);
      continue;
    }
    EXPECT_EQ(code, kDosAccessDenied) << c.what;
    EXPECT_FALSE(f.is_open()) << c.what;
    // The line is put together from the program name, the verb and path of the last failure, the
    // reason and the DOS number. For a link the reason is a text of its own, not a system error
    // message.
    EXPECT_EQ(FailureLine("statwrd", files.last_failure()),
              "statwrd: cannot open " + f.path + ": " + c.reason + " (error 5)\n")
        << c.what;
  }
  // The name in the line is the one the lookup found.
  DosFile f;
  Untested(files, [&] { files.OpenText(f, dir / "warnmsg.dat", Links::kRefuse); });
  EXPECT_EQ(files.last_failure().path, dir / "WARNMSG.DAT");
}

// The line goes to standard error, which a terminal reads as UTF-8: a raw
// CSI (0x9B) and a C1 one (C2 9B) are shown as "?" as the C0 controls are.
TEST(FailureLine, ControlBytesOfThePathAreShownAsQuestionMarks) {
  // Escape (1B), bell (07) and the single byte 9B each become one "?", and the two bytes C2 9B
  // become one "?" together, as they form one character. The text "No such file or directory"
  // comes from ENOENT, the 3 from the DOS code.
  Files::Failure failure{kDosPathNotFound, "create",
                         "/srv/\x1b]0;pwned\x07/\x9bLOG\xc2\x9b/STATWRD.LOG", ENOENT};
  EXPECT_EQ(FailureLine("statwrd", failure),
            "statwrd: cannot create /srv/?]0;pwned?/?LOG?/STATWRD.LOG: No such file or directory "
            "(error 3)\n");
}

TEST_F(FilesTest, TooManyOpenFilesIsError4) {
  WriteFile(dir / "A.TXT", "a");
  rlimit old;
  getrlimit(RLIMIT_NOFILE, &old);
  std::vector<int> held;
  rlimit low = old;
  // Just the soft limit is lowered. The hard limit stays, so the process may raise the soft one
  // again afterwards without special rights.
  low.rlim_cur = 16;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  int code;
  {
    // Use up every descriptor below the limit.
    while (true) {
      // dup takes the lowest free descriptor and fails once those below 16 are in use. The open
      // that follows then has none left.
      int fd = dup(0);
      if (fd < 0) break;
      held.push_back(fd);
    }
    IoChecksOff unchecked(files);
    DosFile f;
    files.OpenText(f, dir / "a.txt");
    code = files.IoResult();
  }
  // The descriptors and the limit are given back before the code is checked, so that a failing
  // expectation, and the tests after this one, can open files again.
  for (int fd : held) close(fd);
  setrlimit(RLIMIT_NOFILE, &old);
  EXPECT_EQ(code, kDosTooManyFiles);
}

TEST_F(FilesTest, AFailedWriteIs101AndLeavesWholeLines) {
  DosFile f;
  files.AppendText(f, dir / "FULL.TXT");
  int code;
  {
    // "abcdef" with its CR LF takes 8 of the 12 bytes allowed. The second line would end at 16, so
    // at most 4 of its bytes fit. The file must still end after the first line, with no piece such
    // as "ghij" left behind.
    FileSizeLimit limit(12);
    files.WriteLine(f, "abcdef");
    code = RunTimeError([&] { files.WriteLine(f, "ghijkl"); });
  }
  EXPECT_EQ(code, kDosWriteError);
  files.Close(f);
  EXPECT_EQ(ReadFile(dir / "FULL.TXT"), "abcdef\r\n");
}

TEST_F(FilesTest, WithChecksOffTheCodeWaitsForIoResult) {
  DosFile f;
  {
    IoChecksOff unchecked(files);
    files.OpenText(f, dir / "none.txt");
    // pending() looks at the code and leaves it in place, while IoResult() returns it and clears
    // it, which is why the second IoResult below gives 0.
    EXPECT_EQ(files.pending(), kDosFileNotFound);
    // Other file operations go ahead, and a new failure replaces the code.
    files.OpenText(f, dir / "nodir/none.txt");
    EXPECT_EQ(files.pending(), kDosPathNotFound);
  }
  EXPECT_EQ(files.IoResult(), kDosPathNotFound);
  EXPECT_EQ(files.IoResult(), 0);
}

// The code belongs to the Files object, not to one DosFile: a failed open of a third file holds up
// the reads of "in" and the writes of "out".
TEST_F(FilesTest, APendingCodeStopsTextReadsAndWrites) {
  WriteFile(dir / "IN.TXT", "first\r\nsecond\r\n");
  DosFile in, out;
  files.OpenText(in, dir / "IN.TXT");
  files.AppendText(out, dir / "OUT.TXT");
  {
    IoChecksOff unchecked(files);
    DosFile missing;
    files.OpenText(missing, dir / "none.txt");
    // Reporting the end of the text while a code is pending lets a loop that reads until EndOfText
    // stop instead of turning forever on empty lines.
    EXPECT_TRUE(files.EndOfText(in));
    EXPECT_EQ(files.ReadLine(in), "");
    files.WriteLine(out, "lost");
    // Fetching the code clears it, and from here the two files carry on at the places where they
    // were.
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
  // The number is that of the earlier open of none.txt, not of R.DAT, which is there. Raising it
  // also clears it, as the next check shows.
  EXPECT_EQ(RunTimeError([&] { files.OpenRecords(f, dir / "R.DAT", 5, false); }), kDosFileNotFound);
  EXPECT_EQ(files.pending(), 0);
  // R.DAT was opened in spite of the error, so it still has to be closed.
  files.Close(f);
}

TEST_F(FilesTest, PresenceTests) {
  WriteFile(dir / "Data.Dat", "d");
  WriteFile(dir / "readonly.dat", "r");
  // Presence must not depend on being able to write to the file.
  chmod((dir / "readonly.dat").c_str(), 0444);
  MakeDir(dir / "SubDir");
  ASSERT_EQ(symlink((dir / "Data.Dat").c_str(), (dir / "link.dat").c_str()), 0);
  ASSERT_EQ(symlink((dir / "gone").c_str(), (dir / "dangling.dat").c_str()), 0);
  struct Case {
    std::string name;
    // FileExists also accepts directories and wildcard patterns. FilePresent wants one file by its
    // plain name, so "*.dat" and "subdir" are true for the first and false for the second. The row
    // with nine question marks is false for both because a "?" must stand for a character, and the
    // longest .dat names here have eight before the dot.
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
    EXPECT_EQ(files.FilePresent(c.name), c.present) << c.name;
  }
  // A name that is not there is an answer, not a failure, even when its directory is missing or
  // the name is empty.
  EXPECT_EQ(files.pending(), 0);
}

TEST_F(FilesTest, DeleteIfPresentRemovesFilesAndLinksOnly) {
  WriteFile(dir / "Target", "t");
  MakeDir(dir / "Dir.Dax");
  ASSERT_EQ(symlink((dir / "Target").c_str(), (dir / "LINK.DAX").c_str()), 0);
  WriteFile(dir / "Plain.Dax", "");
  // The link itself is removed and its target stays. A directory, a missing file and a missing
  // directory are passed over without a code.
  files.DeleteIfPresent(dir / "link.dax");
  files.DeleteIfPresent(dir / "PLAIN.DAX");
  files.DeleteIfPresent(dir / "dir.dax");
  files.DeleteIfPresent(dir / "none.dax");
  files.DeleteIfPresent(dir / "nodir/none.dax");
  EXPECT_EQ(files.pending(), 0);
  EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"Dir.Dax", "Target"}));
  EXPECT_EQ(ReadFile(dir / "Target"), "t");
}

// The template is read under its lock for every warning; its copy is kept
// while the name still leads to the file it was read from, unchanged.
TEST(KeptText, IsReusedOnlyWhileTheFileIsTheOneItWasReadFrom) {
  ScratchDir dir;
  PosixFileSystem posix{TestWatches()};
  FaultyFileSystem fs(posix);
  FixedClock clock{TestDate()};
  // Counts the opens of the template that reach the file system. The content read is the same with
  // or without the kept copy, so this count is what shows whether the copy was used.
  int opens = 0;
  fs.after_call = [&opens](FaultyFileSystem::Op op, const std::string& name) {
    if (op == FaultyFileSystem::Op::kOpen && FoldCase(name) == "warnmsg.dat") ++opens;
  };
  Files files(fs, clock);
  std::string name = dir / "WARNMSG.DAT";
  // Reads the whole text through OpenTextKept and hands the open's code back through the pointer.
  // On a failed open it returns no lines.
  auto read = [&](int* code) {
    std::vector<std::string> lines;
    DosFile f;
    *code = Untested(files, [&] { files.OpenTextKept(f, name); });
    if (*code != 0) return lines;
    while (!files.EndOfText(f)) lines.push_back(files.ReadLine(f));
    files.Close(f);
    EXPECT_EQ(files.IoResult(), 0);
    return lines;
  };
  // Past the tick of its last change: a change now would move its time.
  auto settle = [] { usleep(60000); };
  using Lines = std::vector<std::string>;
  int code = 0;
  WriteFile(name, "1one\r\n2two\r\n");
  // Just written: read, but not kept (a change in the same tick could
  // leave its time as it is).
  EXPECT_EQ(read(&code), (Lines{"1one", "2two"}));
  EXPECT_EQ(read(&code), (Lines{"1one", "2two"}));
  EXPECT_EQ(opens, 2);
  settle();
  EXPECT_EQ(read(&code), (Lines{"1one", "2two"}));
  EXPECT_EQ(read(&code), (Lines{"1one", "2two"}));
  EXPECT_EQ(read(&code), (Lines{"1one", "2two"}));
  // Two opens came from the reads before the pause. The first read after it opens the file a third
  // time and keeps the text; the next two are served from the copy.
  EXPECT_EQ(opens, 3) << "kept once settled";
  // The rows build on one another and must stay in this order: "removed" takes away the symlink
  // made by the row before it, which leaves the name free for the directory of the last row.
  struct Change {
    const char* what;
    std::function<void()> make;
    Lines lines;  // what the next read gives
    int code;
  } changes[] = {
      {"rewritten in place, same size",
       [&] {
         // Opening with "r+" keeps the same file and length, so neither of these can give the
         // change away.
         FILE* f = fopen(name.c_str(), "r+");
         fputs("1ONE", f);
         fclose(f);
       },
       {"1ONE", "2two"},
       0},
      {"replaced by rename, same size",
       [&] {
         // The rename puts another file of the same length under the old name.
         WriteFile(dir / "new", "1uno\r\n2two\r\n");
         rename((dir / "new").c_str(), name.c_str());
       },
       {"1uno", "2two"},
       0},
      {"cut by a byte", [&] { truncate(name.c_str(), 12); }, {"1uno", "2two"}, 0},
      {"a symlink to a copy of it",
       [&] {
         WriteFile(dir / "copy", "1uno\r\n2two\r");
         unlink(name.c_str());
         symlink((dir / "copy").c_str(), name.c_str());
       },
       {},
       kDosAccessDenied},
      {"removed", [&] { unlink(name.c_str()); }, {}, kDosFileNotFound},
      {"a directory", [&] { MakeDir(name); }, {}, kDosAccessDenied},
  };
  for (const Change& c : changes) {
    c.make();
    EXPECT_EQ(read(&code), c.lines) << c.what;
    EXPECT_EQ(code, c.code) << c.what;
    settle();
    // After the pause the text may have been kept, so this read may come from the copy. It must
    // give the same lines as the read before.
    EXPECT_EQ(read(&code), c.lines) << c.what << ", read again";
  }
}

TEST_F(FilesTest, CreateLockMakesAnUpperCaseFileOnce) {
  MakeDir(dir / "Game");
  // The directory is found as "Game" and keeps its spelling; the new name in it is made in upper
  // case.
  EXPECT_TRUE(files.CreateLock(dir / "game/player.daX"));
  EXPECT_EQ(Entries(dir / "Game"), std::vector<std::string>{"PLAYER.DAX"});
  EXPECT_EQ(ReadFile(dir / "Game/PLAYER.DAX"), "");
  // There already, in whatever spelling.
  EXPECT_FALSE(files.CreateLock(dir / "GAME/Player.Dax"));
  // A lock file made in lower case by someone else counts as the same lock, or two holders could
  // each believe they had it.
  WriteFile(dir / "Game/mail3.dax", "");
  EXPECT_FALSE(files.CreateLock(dir / "game/MAIL3.DAX"));
  EXPECT_EQ(Entries(dir / "Game"), (std::vector<std::string>{"PLAYER.DAX", "mail3.dax"}));
  EXPECT_EQ(files.pending(), 0);
}

// The link itself counts as the lock being taken, whether its target exists (A.DAX) or not
// (B.DAX). Following B.DAX would have created the target.
TEST_F(FilesTest, CreateLockNeverWritesThroughASymlink) {
  WriteFile(dir / "victim", "precious");
  ASSERT_EQ(symlink((dir / "victim").c_str(), (dir / "A.DAX").c_str()), 0);
  ASSERT_EQ(symlink((dir / "made-by-us").c_str(), (dir / "B.DAX").c_str()), 0);
  EXPECT_FALSE(files.CreateLock(dir / "A.DAX"));
  EXPECT_FALSE(files.CreateLock(dir / "b.dax"));
  EXPECT_EQ(ReadFile(dir / "victim"), "precious");
  EXPECT_FALSE(Exists(dir / "made-by-us"));
}

// CreateLock returns false both when the lock is taken and when it cannot be made. The code tells
// them apart: it is 0 for a lock that is there already and is set in these cases.
TEST_F(FilesTest, CreateLockFailuresStayPending) {
  WriteFile(dir / "plain", "");
  struct Case {
    std::string name;
    int code;
  } cases[] = {{dir / "nodir/X.DAX", kDosPathNotFound},
               {dir / "plain/X.DAX", kDosPathNotFound},
               {"C:\\X.DAX", kDosPathNotFound}};
  for (const Case& c : cases) {
    // Untested: no run-time error here, the code is left for later.
    EXPECT_FALSE(files.CreateLock(c.name)) << c.name;
    EXPECT_EQ(files.IoResult(), c.code) << c.name;
  }
}

TEST_F(FilesTest, ReplaceFileWritesWholeAndLeavesNoTemporary) {
  // Tested, as every operation: nothing is pending after these.
  EXPECT_TRUE(files.ReplaceFile(dir / "New.Dat", "fresh"));
  EXPECT_EQ(ReadFile(dir / "New.Dat"), "fresh");

  WriteFile(dir / "Settings.Dat", "the old bytes, longer than the new");
  chmod((dir / "Settings.Dat").c_str(), 0640);
  EXPECT_TRUE(files.ReplaceFile(dir / "SETTINGS.DAT", "new"));
  EXPECT_EQ(ReadFile(dir / "Settings.Dat"), "new");
  struct stat st;
  ASSERT_EQ(stat((dir / "Settings.Dat").c_str(), &st), 0);
  // The new content arrives in a new file, so the old mode has to be carried over to it. The mask
  // leaves out the bits for the file type.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"New.Dat", "Settings.Dat"}));
}

TEST_F(FilesTest, ReplaceFileGivesANewFileTheUmaskMode) {
  // A umask of 027 takes write from the group and everything from others: 0666 becomes 0640. The
  // umask belongs to the whole process, so it is put back before any check can leave the test.
  mode_t old = umask(027);
  int code = Untested(files, [&] { files.ReplaceFile(dir / "A.DAT", "a"); });
  umask(old);
  ASSERT_EQ(code, 0);
  struct stat st;
  ASSERT_EQ(stat((dir / "A.DAT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(FilesTest, ReplaceFileReplacesASymlinkInsteadOfFollowingIt) {
  ScratchDir outside;
  WriteFile(outside / "victim", "precious");
  ASSERT_EQ(symlink((outside / "victim").c_str(), (dir / "error.log").c_str()), 0);
  EXPECT_TRUE(files.ReplaceFile(dir / "ERROR.LOG", "line\r\n"));
  EXPECT_EQ(ReadFile(outside / "victim"), "precious");
  struct stat st;
  // lstat looks at the name itself. stat would follow a link that was still there and report its
  // target, also a regular file, so the check would prove nothing.
  ASSERT_EQ(lstat((dir / "error.log").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(ReadFile(dir / "error.log"), "line\r\n");
}

TEST_F(FilesTest, AReplaceThatFailsLeavesTheOldFileWhole) {
  const std::string old_bytes = "old settings, all of them";
  MakeDir(dir / "HERE.DAT");
  struct Case {
    const char* what;
    // Stands for a full disk by limiting the file size to half the old length: 25 / 2 gives 12
    // bytes, and the replacement needs 25.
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
    // Taken after the old file is written again, so that a leftover temporary file shows up as a
    // difference in the list.
    std::vector<std::string> before = Entries(dir.path());
    if (c.code_pending) {
      // The failed lock leaves "path not found" pending. The replace must then do nothing,
      // although keep.dat could be written, and the code reported is the lock's.
      EXPECT_FALSE(files.CreateLock(dir / "nodir/KEEP.DAX"));
    }
    int code;
    {
      // Held in an optional so that the limit applies to one row, and ends with this block before
      // the next row writes KEEP.DAT in full.
      std::optional<FileSizeLimit> limit;
      if (c.disk_full) limit.emplace(old_bytes.size() / 2);
      code =
          Untested(files, [&] { files.ReplaceFile(c.name, std::string(old_bytes.size(), 'n')); });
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
  // The old file itself can still be written. The replacement needs a new name in the directory,
  // so the directory's mode decides, and there is no falling back to writing over the old file in
  // place.
  chmod((dir / "ro").c_str(), 0555);
  int code = Untested(files, [&] { files.ReplaceFile(dir / "ro/KEEP.DAT", "new"); });
  // Write permission comes back before the checks, so that the scratch directory can be cleared
  // away however they turn out.
  chmod((dir / "ro").c_str(), 0755);
  EXPECT_EQ(code, kDosAccessDenied);
  EXPECT_EQ(ReadFile(dir / "ro/KEEP.DAT"), "old");
  EXPECT_EQ(Entries(dir / "ro"), std::vector<std::string>{"KEEP.DAT"});
}

}  // namespace
}  // namespace warden

namespace warden {
namespace {

// The files that are only appended to and read whole (the undo journals).
TEST_F(FilesTest, CreateNewNeverTakesANameThatIsThere) {
  WriteFile(dir / "Taken.UND", "old");
  // The link leads nowhere, but its name is taken. Creating through it would make "elsewhere",
  // which is checked below.
  ASSERT_EQ(symlink((dir / "elsewhere").c_str(), (dir / "LINK.UND").c_str()), 0);
  DosFile f;
  EXPECT_FALSE(files.CreateNew(f, dir / "TAKEN.und"));
  EXPECT_FALSE(files.CreateNew(f, dir / "link.und"));
  // A taken name is reported by the return value alone, so a caller can go on to another name
  // without clearing a code.
  EXPECT_EQ(files.pending(), 0);
  EXPECT_EQ(ReadFile(dir / "Taken.UND"), "old");
  EXPECT_FALSE(Exists(dir / "elsewhere"));
  ASSERT_TRUE(files.CreateNew(f, dir / "NEW.UND"));
  files.AppendDurably(f, "one");
  // These appends are raw bytes: no line end is added, and NUL and Ctrl-Z are data. The file holds
  // 3 + 4 = 7 bytes.
  files.AppendDurably(f, std::string("\0\x1A\r\n", 4));
  files.Close(f);
  EXPECT_EQ(ReadFile(dir / "NEW.UND"), std::string("one\0\x1A\r\n", 7));
  EXPECT_EQ(RunTimeError([&] { files.CreateNew(f, dir / "nodir/NEW.UND"); }), kDosPathNotFound);
}

TEST(FilesJournalTest, AnAppendIsFlushedBeforeItReturns) {
  ScratchDir dir;
  PosixFileSystem posix{TestWatches()};
  FaultyFileSystem fs(posix);
  FixedClock clock{TestDate()};
  Files files(fs, clock);
  DosFile f;
  ASSERT_TRUE(files.CreateNew(f, dir / "J.UND"));
  // Recording starts after the file is made, so the list holds just the calls of the append.
  fs.record = true;
  files.AppendDurably(f, "entry");
  using Op = FaultyFileSystem::Op;
  // The order matters: a flush before the write would leave the new bytes unprotected if the
  // machine stopped.
  EXPECT_EQ(fs.calls, (std::vector<std::pair<Op, std::string>>{{Op::kWrite, ""}, {Op::kSync, ""}}));
  // A flush that fails is a failed write: the record must not follow it.
  fs.Inject({Op::kSync, "", 1, false, EIO});
  EXPECT_EQ(RunTimeError([&] { files.AppendDurably(f, "next"); }), kDosWriteError);
  // A write that fails and a flush that fails give the caller the same number, so one check covers
  // both.
  fs.Inject({Op::kWrite, "", 1, false, ENOSPC});
  EXPECT_EQ(RunTimeError([&] { files.AppendDurably(f, "full"); }), kDosWriteError);
}

TEST_F(FilesTest, ReadWholeGivesEveryByte) {
  std::string bytes;
  // The cast keeps the low byte of i * 7. As 7 is odd, 256 steps go through the 256 byte values,
  // among them NUL, CR, LF and Ctrl-Z: i = 150 gives 1050, which is 4 * 256 + 26, the Ctrl-Z. Text
  // rules applied by mistake would change or cut the result.
  for (int i = 0; i < 150000; ++i) bytes += static_cast<char>(i * 7);
  WriteFile(dir / "Big.und", bytes);
  // Compared inside EXPECT_TRUE, so a mismatch does not print 150000 bytes.
  EXPECT_TRUE(files.ReadWhole(dir / "BIG.UND") == bytes);
  WriteFile(dir / "empty", "");
  EXPECT_EQ(files.ReadWhole(dir / "empty"), "");
  // A missing file is an error, which keeps it apart from an empty one, whose content is "".
  EXPECT_EQ(RunTimeError([&] { files.ReadWhole(dir / "none"); }), kDosFileNotFound);
}

TEST_F(FilesTest, MakeDirectoryAndTheNamesThatMatch) {
  // A directory that is not there yet matches nothing, and this is no error.
  EXPECT_EQ(files.Matching(dir / "undo/STATWRD-*.UND"), std::vector<std::string>{});
  // The set-group-ID bit is part of the test: the new directory must have it as well as the 0750.
  ASSERT_EQ(chmod(dir.path().c_str(), 02750), 0);
  files.MakeDirectory(dir / "undo/");
  struct stat made;
  ASSERT_EQ(stat((dir / "undo").c_str(), &made), 0);
  EXPECT_EQ(made.st_mode & 07777, 02750u);  // as its parent, not as the umask says
  files.MakeDirectory(dir / "UNDO");        // there already, in another spelling
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"undo"});
  for (const char* name : {"statwrd-2.und", "STATWRD-1.UND", "OTHER.UND", "STATWRD-3.TXT"})
    WriteFile(dir / "undo/" + name, "");
  // The pattern ignores case in the directory and in the names. OTHER.UND fails on the start and
  // STATWRD-3.TXT on the ending. The result holds bare names, in name order although 2 was made
  // before 1.
  EXPECT_EQ(files.Matching(dir / "Undo/STATWRD-*.UND"),
            (std::vector<std::string>{"STATWRD-1.UND", "statwrd-2.und"}));
  EXPECT_EQ(files.pending(), 0);
  WriteFile(dir / "plain", "");
  // A directory already there is accepted, but a plain file by that name is refused. A missing
  // parent is not made along the way.
  EXPECT_EQ(RunTimeError([&] { files.MakeDirectory(dir / "plain/"); }), kDosAccessDenied);
  EXPECT_EQ(RunTimeError([&] { files.MakeDirectory(dir / "no/undo/"); }), kDosPathNotFound);
}

}  // namespace
}  // namespace warden
