// How a run ends: the exit code, what is written on the way out, and the
// locks that no end leaves behind.
#include "platform/platform.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <new>
#include <optional>
#include <regex>
#include <stdexcept>

#include <gtest/gtest.h>

#include "console/line_console.h"
#include "files/dos_errors.h"
#include "host/halt.h"
#include "tests/test_support.h"

namespace warden {
namespace {

// Takes what the pipe holds now. It is called while the write end is still open, so there is no
// end of file to stop at: the loop ends when read fails on the empty non-blocking pipe.
std::string Drain(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, n);
  return text;
}

// The checker's coloured line console on a terminal, here a pipe.
struct ColouredRun {
  ColouredRun() {
    // Without O_NONBLOCK the last read in Drain would wait for ever.
    EXPECT_EQ(pipe2(fds, O_NONBLOCK), 0);
    // Built here and not in the member list, because the descriptor exists only after pipe2; the
    // platform in turn needs the console. Hence the two optionals.
    console.emplace(fds[1], true, true);
    platform.emplace(files, *console, clock, dir / "statwrd");
  }
  ~ColouredRun() {
    close(fds[0]);
    close(fds[1]);
  }
  ScratchDir dir;
  int fds[2] = {-1, -1};
  // Declared before files, which is built from it. The platform refers to files, clock and
  // console, so it comes last and is destroyed first.
  FixedClock clock{TestDate()};
  Files files{TestFileSystem(), clock};
  std::optional<LineConsole> console;
  std::optional<Platform> platform;
};

// A request merely sets a flag. The next Write finds it in BeforeConsole and goes to Break, which
// throws out of the body before " never" is written.
TEST(PlatformRun, AnEndingSignalActsAtTheNextConsoleCallAndResetsTheColours) {
  struct Case {
    int signal_number;  // 0: Ctrl-C
    // For a signal 128 plus its number: SIGTERM is 15 and gives 143, SIGHUP is 1 and gives 129.
    int code;
    // Colour 10 on black comes out as 92;40. A signal just ends the line begun, as the cursor is
    // past column 1; Ctrl-C writes ^C first. The reset comes last in both.
    std::string shown;
  } cases[] = {
      {SIGTERM, 143, "\x1b[0;92;40mwritten\n\x1b[0m"},
      {SIGHUP, 129, "\x1b[0;92;40mwritten\n\x1b[0m"},
      {0, 255, "\x1b[0;92;40mwritten^C\n\x1b[0m"},
  };
  for (const Case& c : cases) {
    ColouredRun r;
    Platform& p = *r.platform;
    bool went_on = false;
    int code = p.Run([&] {
      p.TextColor(10);
      p.Write("written");
      if (c.signal_number) RequestEndBySignal(c.signal_number);
      else RequestBreak();
      went_on = true;  // nothing stops the run between console calls
      p.Write(" never");
    });
    EXPECT_EQ(code, c.code) << c.signal_number;
    EXPECT_TRUE(went_on);
    EXPECT_EQ(Drain(r.fds[0]), c.shown) << c.signal_number;
    // The flag belongs to the process and not to the Platform: left set, it would end the next
    // case at its first console call.
    EXPECT_FALSE(BreakRequested());
  }
}

TEST(PlatformRun, EveryEndRemovesTheLocksItStillHoldsAndNoOtherProgramsLock) {
  struct Case {
    const char* what;
    int code;
    void (*end)(Platform& p);
  } cases[] = {
      {"normal end", 0, [](Platform&) {}},
      {"failure message", 1, [](Platform& p) { p.Stop(); }},
      {"run-time error", 2,
       [](Platform& p) {
         DosFile f;
         p.files.OpenText(f, "no-such-file");
       }},
      {"Ctrl-C", 255,
       [](Platform& p) {
         RequestBreak();
         p.Write("x");
       }},
      {"SIGTERM", 143,
       [](Platform& p) {
         RequestEndBySignal(SIGTERM);
         p.Write("x");
       }},
      {"out of memory", 203, [](Platform&) { throw std::bad_alloc(); }},
      {"another exception", 217, [](Platform&) { throw std::runtime_error("no such thing"); }},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    TestPlatform t(dir.path());
    int code = t.platform.Run([&] {
      ASSERT_EQ(t.files.CreateLock(dir / "HELD.DAX"), 1);
      ASSERT_EQ(t.files.CreateLock(dir / "taken.dax"), 1);
      ASSERT_EQ(t.files.CreateLock(dir / "DONE.DAX"), 1);
      t.files.RemoveLock(dir / "done.daX");
      // Another program took ours over as stale and holds its own now.
      ASSERT_EQ(unlink((dir / "TAKEN.DAX").c_str()), 0);
      WriteFile(dir / "TAKEN.DAX", "theirs");
      c.end(t.platform);
    });
    EXPECT_EQ(code, c.code) << c.what;
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"TAKEN.DAX"}) << c.what;
    EXPECT_EQ(ReadFile(dir / "TAKEN.DAX"), "theirs") << c.what;
  }
}

// An exception that is no end of ours stops the run as a run-time error:
// its report on the console, what it was on standard error.
TEST(PlatformRun, AnExceptionIsARunTimeErrorWithItsLine) {
  struct Case {
    std::function<void()> raise;
    int code;
    const char* report;
    const char* error;
  } cases[] = {
      {[] { throw std::bad_alloc(); }, 203, "Runtime error 203 at 0000:0000.\n",
       "statwrd: out of memory (run-time error 203)\n"},
      {[] { throw std::out_of_range("vector"); }, 217, "Runtime error 217 at 0000:0000.\n",
       "statwrd: unexpected failure: vector (run-time error 217)\n"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    TestPlatform t(dir.path());
    int code = t.platform.Run([&] {
      t.platform.Write("half a line");
      c.raise();
    });
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(t.console.reported(), c.report);
    EXPECT_EQ(t.console.errors(), c.error);
  }
}

TEST(PlatformRun, ARunTimeErrorNamesWhatFailedOnStandardError) {
  ScratchDir dir;
  MakeDir(dir / "logs");
  WriteFile(dir / "short.dat", "abc");
  struct Case {
    const char* what;
    int code;
    // The directory is passed in because a function pointer cannot capture it.
    void (*body)(Platform& p, const std::string& dir);
    std::string error;
  } cases[] = {
      {"create in a missing directory", 3,
       [](Platform& p, const std::string& d) {
         DosFile f;
         // The backslash is taken as a separator and shown as "/" in the message. A missing
         // directory is error 3, a missing file in an existing one error 2.
         p.files.AppendText(f, d + "nodir\\STATWRD.LOG");
       },
       "statwrd: cannot create " + dir.path() +
           "nodir/STATWRD.LOG: No such file or directory (error 3)\n"},
      {"open of a missing file", 2,
       [](Platform& p, const std::string& d) {
         DosFile f;
         p.files.OpenText(f, d + "logs/missing.txt");
       },
       "statwrd: cannot open " + dir.path() +
           "logs/missing.txt: No such file or directory (error 2)\n"},
      {"open of a directory", 5,
       [](Platform& p, const std::string& d) {
         DosFile f;
         // LOGS finds the directory logs, and the message gives the name as it is on disk.
         p.files.OpenText(f, d + "LOGS");
       },
       "statwrd: cannot open " + dir.path() + "logs: not a regular file (error 5)\n"},
      {"short record", 100,
       [](Platform& p, const std::string& d) {
         DosFile f;
         // The file holds 3 bytes and a record is 10, so the first read falls short and gives 100.
         p.files.OpenRecords(f, d + "short.dat", 10, false);
         uint8_t record[10];
         p.files.ReadRecord(f, record);
       },
       "statwrd: cannot read " + dir.path() +
           "short.dat: the file ends within a record (error 100)\n"},
      {"a code read and then stopped with", 2,
       [](Platform& p, const std::string& d) {
         DosFile f;
         {
           // While this lives, a failed open leaves its code pending instead of ending the run.
           IoChecksOff unchecked(p.files);
           p.files.OpenText(f, d + "gone.txt");
         }
         // RunError gets the code of the latest file failure. Run compares the two and, as they
         // match, names the file instead of giving the bare number.
         if (int code = p.files.IoResult()) RunError(code);
       },
       "statwrd: cannot open " + dir.path() + "gone.txt: No such file or directory (error 2)\n"},
  };
  for (const Case& c : cases) {
    TestPlatform t(dir.path());
    // Run without a name takes the last part of the executable's path, here statwrd, which begins
    // each expected line.
    EXPECT_EQ(t.platform.Run([&] { c.body(t.platform, dir.path()); }), c.code) << c.what;
    char report[64];
    snprintf(report, sizeof report, "Runtime error %03d at 0000:0000.\n", c.code);
    // The numbered report goes to the console and the line that names the file to standard error.
    EXPECT_EQ(t.console.reported(), report) << c.what;
    EXPECT_EQ(t.console.errors(), c.error) << c.what;
  }
}

// The file work goes on to its end; the output that was lost fails the
// run with 101 and its line, or, for statwrd | head (a pipe whose reader
// went away), ends it as a filter killed by SIGPIPE: 141, nothing on
// standard error.
TEST(PlatformRun, AFailedConsoleFailsTheRunAfterItsFileWork) {
  struct Case {
    int err;
    int code;
    std::string error;
  } cases[] = {
      {ENOSPC, 101, "statwrd: cannot write standard output: No space left on device (error 101)\n"},
      {EIO, 101, "statwrd: cannot write standard output: Input/output error (error 101)\n"},
      {EPIPE, 141, ""},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    TestPlatform t(dir.path());
    t.console.FailWrites(c.err);
    int code = t.platform.Run([&] {
      // Platform looks at the console's write error in ReadKey and at the end of Run, not here, so
      // the body goes on to its file work.
      t.platform.WriteLn("not shown");
      DosFile f;
      t.files.AppendText(f, dir / "WORK.TXT");
      t.files.WriteLine(f, "done");
      t.files.Close(f);
    });
    EXPECT_EQ(code, c.code) << c.err;
    EXPECT_EQ(ReadFile(dir / "WORK.TXT"), "done\r\n") << c.err;
    EXPECT_EQ(t.console.reported(), "") << c.err;
    EXPECT_EQ(t.console.errors(), c.error) << c.err;

    // A failure message that nobody could read fails the run the same way,
    // its own line on standard error too unless the pipe's reader went.
    TestPlatform stopped(dir.path());
    stopped.console.FailWrites(c.err);
    EXPECT_EQ(stopped.platform.Run([&] {
      stopped.platform.ErrorLine("what failed");
      // Stop gives code 1, which Run still replaces with the console's 101 or 141. The line from
      // ErrorLine waits for the end of the run: EPIPE discards it, other errors print it first.
      stopped.platform.Stop();
    }),
              c.code)
        << c.err;
    EXPECT_EQ(stopped.console.errors(), c.error.empty() ? "" : "statwrd: what failed\n" + c.error)
        << c.err;
  }

  // A file's run-time error keeps its own number and names the file.
  ScratchDir dir;
  // A run-time error that the console did not cause keeps its code: Run skips the broken pipe's
  // 141 and returns 2.
  TestPlatform broken(dir.path());
  broken.console.FailWrites(EPIPE);
  EXPECT_EQ(broken.platform.Run([&] {
    DosFile f;
    broken.files.OpenText(f, dir / "missing");
  }),
            2);
  EXPECT_EQ(broken.console.reported(), "");
  EXPECT_EQ(broken.console.errors(), "statwrd: cannot open " + dir.path() +
                                         "missing: No such file or directory (error 2)\n");
}

// Keys of a script that end before Q: exit 255 as Ctrl-C, and one line on
// standard error that says nothing was saved; Ctrl-C itself adds none.
TEST(PlatformRun, KeysThatEndBeforeQAreSaidOnStandardError) {
  ScratchDir dir;
  TestPlatform ended(dir.path(), "ward-cfg");
  // The second ReadKey finds no key left, notes that in keys_ended_ and goes to Break. The loop
  // has no exit of its own; the halt is thrown through it.
  ended.console.PushText("1");
  EXPECT_EQ(ended.platform.Run("ward-cfg",
                               [&] {
                                 while (true) ended.platform.ReadKey();
                               }),
            255);
  EXPECT_EQ(ended.console.errors(), "ward-cfg: the keys ended before Q; nothing saved\n");
  TestPlatform broken(dir.path(), "ward-cfg");
  // Ctrl-C ends the run before the keys run out, so keys_ended_ stays false: the same 255, but no
  // line. The 2 is not read.
  broken.console.PushKeys({'1', kCtrlC, '2'});
  EXPECT_EQ(broken.platform.Run("ward-cfg",
                                [&] {
                                  while (true) broken.platform.ReadKey();
                                }),
            255);
  EXPECT_EQ(broken.console.errors(), "");
}

// ReadKey flushes and checks the write error before it fetches a key, so the q is not taken and
// the run halts with 101. As the console caused that halt, Run names the device and not a file.
TEST(PlatformRun, NoKeyActsOnAScreenThatWasNotShown) {
  ScratchDir dir;
  TestPlatform t(dir.path(), "ward-cfg");
  t.console.PushText("q");
  t.console.FailWrites(EIO);
  bool acted = false;
  EXPECT_EQ(t.platform.Run([&] {
    t.platform.ReadKey();
    acted = true;
  }),
            101);
  EXPECT_FALSE(acted);
  EXPECT_EQ(t.console.errors(),
            "ward-cfg: cannot write standard output: Input/output error (error 101)\n");
}

// Console output is an error-tested operation: a code nobody read ends
// the program at the next console call.
TEST(PlatformRun, ACodeNobodyReadsEndsTheRunAtTheNextConsoleCall) {
  ScratchDir dir;
  TestPlatform t(dir.path());
  {
    IoChecksOff unchecked(t.files);
    DosFile missing;
    t.files.OpenText(missing, dir / "nodir/none.txt");
  }
  EXPECT_EQ(t.platform.Run([&] { t.platform.WriteLn("never shown"); }), kDosPathNotFound);
  EXPECT_EQ(ConsoleText(t.console), "");
  EXPECT_EQ(t.console.reported(), "Runtime error 003 at 0000:0000.\n");
}

TEST(RuntimeErrorReport, ThreeDigitsAndALocation) {
  const std::regex form("Runtime error [0-9]{3} at [0-9A-F]{4}:[0-9A-F]{4}\\.\n");
  struct Case {
    int code;
    const char* start;
  } cases[] = {{kDosFileNotFound, "Runtime error 002 at "},
               {kDosAccessDenied, "Runtime error 005 at "},
               {kDosReadError, "Runtime error 100 at "},
               {kDosHardwareFailure, "Runtime error 162 at "}};
  for (const Case& c : cases) {
    std::string report = RuntimeErrorReport(c.code);
    EXPECT_TRUE(std::regex_match(report, form)) << report;
    EXPECT_EQ(report.rfind(c.start, 0), 0u) << report;
  }
}

}  // namespace
}  // namespace warden
