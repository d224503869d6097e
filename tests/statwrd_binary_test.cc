// The built checker as a sysop's scheduler runs it: a real process, its
// output to a pipe or a terminal, its exit code.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>

#include <gtest/gtest.h>

#include "support/locks_testing.h"
#include "tests/installation.h"

namespace warden {
namespace {

class StatwrdBinaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::copy_file(STATWRD_BIN, in.prog() + "statwrd");
    in.WriteSettings();
    in.WriteTemplate("1warned\r\n");
    TestPlayer p;
    p.name = "Ann\x01";
    p.hit_points_max = 51;
    in.WritePlayers({p, TestPlayer()});  // one in two breaks the layout: not foreign
  }
  int Run(const std::string& prefix, std::string* out) {
    return RunCommand(
        "cd " + in.root() + " && " + prefix + " " + Emulated("./prog/statwrd") + " 2>&1", out);
  }
  // Runs the checker while another program holds `lock` and makes it
  // again whenever it is gone (the checker removes it as stale at its
  // ninth poll); sends it the signal once it is seen waiting, asleep
  // between two polls of the lock; returns its wait status.
  int SignalWhileLocked(const std::string& lock, int signal_number) {
    WriteFile(lock, "");  // there before the checker starts
    pid_t holder = fork();
    if (holder == 0) {
      // Until it is killed, or two minutes when the test itself is gone.
      for (int i = 0; i < 24000; ++i) {
        if (!Exists(lock)) WriteFile(lock, "");
        usleep(5000);  // how often the other program looks
      }
      _exit(0);
    }
    pid_t checker = fork();
    if (checker == 0) {
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      ExecProgram(in.prog() + "statwrd");
    }
    std::string seen;
    bool waiting = WaitUntilAsleepIn(checker, "nanosleep", 60, &seen);
    kill(checker, waiting ? signal_number : SIGKILL);
    int status = 0;
    waitpid(checker, &status, 0);
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    EXPECT_TRUE(waiting) << "statwrd was never seen waiting for " << lock << " in 60 s (" << seen
                         << ")";
    return status;
  }
  Installation in;
};

TEST_F(StatwrdBinaryTest, PlainTextWhenOutputIsNotATerminal) {
  std::string out;
  ASSERT_EQ(Run("", &out), 0) << out;
  std::string top = "┌";
  for (int i = 0; i < 77; ++i) top += "─";
  top += "┐";
  std::string bottom = "└" + top.substr(3, top.size() - 6) + "┘";  // the corners are 3 bytes
  EXPECT_EQ(out, "STATWARDEN v1.5 [01/13/96]  \n" + top +
                     "\n│ PLAYER #│             PLAYERS NAME │  LEVEL  │ BEFORE       │ AFTER         │\n" +
                     bottom + "\n │PN#:   0│NAME:                 Ann☺│LEVEL:  1│MAX_HIT:    51│ALLOWED:    50│\n" +
                     top + "\n│ Total Violations:   1" + std::string(55, ' ') + "│\n" + bottom + "\n\n");
}

// The run, then its undo from the command line: the list, the dry run,
// the undo itself, and a run that is not there.
TEST_F(StatwrdBinaryTest, UndoTakesTheRunBackFromTheCommandLine) {
  auto statwrd = [&](const std::string& args, std::string* out) {
    return RunCommand(
        "cd " + in.root() + " && " + Emulated("./prog/statwrd") + " " + args + " 2>&1", out);
  };
  std::string players = ReadFile(in.game() + "PLAYER.DAT");
  std::string out;
  ASSERT_EQ(statwrd("", &out), 0) << out;
  std::string corrected = ReadFile(in.game() + "PLAYER.DAT");
  ASSERT_NE(corrected, players);
  ASSERT_EQ(statwrd("--undo --list", &out), 0) << out;
  EXPECT_NE(out.find("\n  1  STATWRD-"), std::string::npos) << out;
  EXPECT_NE(out.find(", finished: 1 record, 1 violation in " + in.game() +
                     "PLAYER.DAT; cut Ann\xE2\x98\xBA\n"),
            std::string::npos)
      << out;
  ASSERT_EQ(statwrd("--undo --dry-run", &out), 0) << out;
  EXPECT_NE(out.find("  PN#:   0  NAME:                 Ann\xE2\x98\xBA  would be put back\n"),
            std::string::npos)
      << out;
  EXPECT_TRUE(ReadFile(in.game() + "PLAYER.DAT") == corrected);
  ASSERT_EQ(statwrd("--undo 1", &out), 0) << out;
  EXPECT_TRUE(ReadFile(in.game() + "PLAYER.DAT") == players);
  EXPECT_EQ(statwrd("--undo nosuchrun", &out), 1);
  EXPECT_NE(out.find("statwrd: no undo journal nosuchrun in " + in.prog() + "undo/"),
            std::string::npos)
      << out;
}

TEST_F(StatwrdBinaryTest, AMailFileOfAnySpellingIsAppendedToWithAndWithoutAWatch) {
  // The game wrote the mail file under a spelling of its own; the checker
  // finds it through its listing, kept by a watch or by timestamps alone.
  for (const char* prefix : {"", "STATWARDEN_NO_INOTIFY=1"}) {
    WriteFile(in.game() + "Mail0.Dat", "from the game\r\n");
    TestPlayer p;
    p.hit_points_max = 51;
    in.WritePlayers({p});
    std::string out;
    ASSERT_EQ(Run(prefix, &out), 0) << out;
    EXPECT_EQ(ReadFile(in.game() + "Mail0.Dat"), "from the game\r\nwarned\r\n") << prefix;
    EXPECT_FALSE(Exists(in.game() + "MAIL0.DAT")) << prefix;
    unlink((in.game() + "Mail0.Dat").c_str());
  }
}

TEST_F(StatwrdBinaryTest, ColouredOnATerminalAndResetAtExit) {
  std::string out;
  // script starts the checker on a terminal of its own.
  std::string on_a_terminal = " script -qec '" + Emulated("./prog/statwrd") + "' /dev/null #";
  ASSERT_EQ(Run("TERM=xterm" + on_a_terminal, &out), 0) << out;
  EXPECT_NE(out.find("\x1b[0;92;40mSTATWARDEN "), std::string::npos) << out;
  EXPECT_NE(out.find("\x1b[0;90;40mv1.5"), std::string::npos);
  EXPECT_NE(out.find("\x1b[0m"), std::string::npos);
  ASSERT_EQ(Run("TERM=linux" + on_a_terminal, &out), 0) << out;
  EXPECT_NE(out.find("\x1b[0;1;32;40mSTATWARDEN "), std::string::npos) << out;
  std::string plain;
  ASSERT_EQ(Run("", &plain), 0);
  // On a terminal that cannot take colours, the text of a pipe (with the
  // terminal's CR LF line ends).
  for (const char* prefix : {"NO_COLOR=1 TERM=xterm", "TERM=dumb", "env -u TERM"}) {
    ASSERT_EQ(Run(std::string(prefix) + on_a_terminal, &out), 0) << out;
    EXPECT_EQ(out.find('\x1b'), std::string::npos) << prefix << "\n" << out;
    std::string lines;
    for (char c : out)
      if (c != '\r') lines += c;
    EXPECT_EQ(lines, plain) << prefix;
  }
}

TEST_F(StatwrdBinaryTest, ExitCodes) {
  std::string out;
  ASSERT_EQ(unlink((in.prog() + "STATWRD.DAT").c_str()), 0);
  EXPECT_EQ(Run("", &out), 1) << out;
  WriteFile(in.prog() + "STATWRD.DAT", "");
  EXPECT_EQ(Run("", &out), 100);
  // Standard output as on DOS; standard error names what failed.
  EXPECT_EQ(out,
            "STATWARDEN v1.5 [01/13/96]  Runtime error 100 at 0000:0000.\n"
            "statwrd: cannot read " +
                in.prog() + "STATWRD.DAT: the file ends within a record (error 100)\n");
}

// The walk finishes, so that no player is left half-done; then the run
// ends as a Unix filter whose reader went away: exit 141, nothing on
// standard error.
TEST_F(StatwrdBinaryTest, AReaderThatGoesAwayDoesNotStopTheRunAndEndsIt141) {
  std::vector<TestPlayer> players(400);
  for (auto& p : players) {
    p.name = "Over";
    p.hit_points_max = 51;
  }
  in.WritePlayers(players);
  std::string out;
  RunCommand("cd " + in.root() + " && { " + Emulated("./prog/statwrd") +
                 " 2>err; echo $? >code; } | head -c 10",
             &out);
  EXPECT_EQ(out, "STATWARDEN");
  EXPECT_TRUE(Exists(in.game() + "MAIL399.DAT"));
  EXPECT_FALSE(Exists(in.game() + "PLAYER.DAX"));
  EXPECT_EQ(ReadFile(in.root() + "code"), "141\n");
  EXPECT_EQ(ReadFile(in.root() + "err"), "");
  EXPECT_NE(ReadFile(in.prog() + "STATWRD.DAT").substr(4790), std::string(6, '\0'));
}

// A full disk behind a redirect: the walk still finishes every player, and
// the run fails with the write error, said on standard error, or by the
// exit code alone when standard error is full too.
TEST_F(StatwrdBinaryTest, AFullOutputDeviceFailsTheRunAfterItsFileWork) {
  for (const char* err : {"2>err", "2>/dev/full"}) {
    unlink((in.game() + "MAIL0.DAT").c_str());
    in.WriteSettings();
    TestPlayer cheater;
    cheater.name = "Ann\x01";
    cheater.hit_points_max = 51;
    in.WritePlayers({cheater, TestPlayer()});
    std::string settings = ReadFile(in.prog() + "STATWRD.DAT");
    EXPECT_EQ(
        RunCommand("cd " + in.root() + " && " + Emulated("./prog/statwrd") + " >/dev/full " + err),
        101)
        << err;
    TestPlayer fixed;
    fixed.name = "Ann\x01";
    fixed.hit_points_max = fixed.hit_points = 50;
    EXPECT_TRUE(ReadFile(in.game() + "PLAYER.DAT") ==
                PlayerBytes(fixed) + PlayerBytes(TestPlayer()))
        << err;
    EXPECT_EQ(ReadFile(in.game() + "MAIL0.DAT"), "warned\r\n") << err;
    EXPECT_NE(ReadFile(in.prog() + "STATWRD.DAT"), settings) << err << ": the run's date is stored";
    EXPECT_EQ(Entries(in.game()), (std::vector<std::string>{"MAIL0.DAT", "PLAYER.DAT"})) << err;
  }
  EXPECT_EQ(ReadFile(in.root() + "err"),
            "statwrd: cannot write standard output: No space left on device (error 101)\n");
}

// A scheduler may start a job with its standard descriptors closed; the
// first file the checker opened would then take the console's text.
TEST_F(StatwrdBinaryTest, ClosedStandardDescriptorsNeverReachTheDataFiles) {
  in.TurnOnLogAndNews();
  // Relative to the run's directory, so that a copy is an installation of
  // its own.
  in.settings.SetGameDir("game/");
  in.settings.SetLogPath("logs/");
  in.WriteSettings();
  std::vector<TestPlayer> players(300, Installation::Cheater());
  in.WritePlayers(players);
  ScratchDir normal_root;
  ASSERT_EQ(RunCommand("cp -a " + in.root() + "/. " + normal_root.path()), 0);
  ASSERT_EQ(RunCommand("cd " + normal_root.path() + " && " + Emulated("./prog/statwrd") +
                       " >/dev/null 2>&1"),
            0);
  struct Case {
    const char* what;
    const char* redirect;
  } cases[] = {{"stdout closed", ">&-"},
               {"stdin closed", "<&- >/dev/null"},
               {"stderr closed", "2>&- >/dev/null"},
               {"all three closed", "<&- >&- 2>&-"}};
  for (const Case& c : cases) {
    ScratchDir root;
    ASSERT_EQ(RunCommand("cp -a " + in.root() + "/. " + root.path()), 0);
    EXPECT_EQ(
        RunCommand("cd " + root.path() + " && " + Emulated("./prog/statwrd") + " " + c.redirect), 0)
        << c.what;
    // Whole files compared without printing them: a failure shows which.
    EXPECT_TRUE(ReadFile(root / "game/PLAYER.DAT") == ReadFile(normal_root / "game/PLAYER.DAT"))
        << c.what;
    // The log names the time of the run: compare it without the clock.
    auto masked = [](std::string log) {
      for (size_t at = log.find("AT: "); at != std::string::npos; at = log.find("AT: ", at + 1))
        log.replace(at + 4, 8, "--:--:--");
      return log;
    };
    EXPECT_TRUE(masked(ReadFile(root / "logs/STATWRD.LOG")) ==
                masked(ReadFile(normal_root / "logs/STATWRD.LOG")))
        << c.what;
    EXPECT_TRUE(ReadFile(root / "game/LOGNOW.TXT") == ReadFile(normal_root / "game/LOGNOW.TXT"))
        << c.what;
    EXPECT_TRUE(ReadFile(root / "game/mail299.dat") == ReadFile(normal_root / "game/mail299.dat"))
        << c.what;
    EXPECT_EQ(Entries(root / "game"), Entries(normal_root / "game")) << c.what;
  }
}

// SIGTERM and SIGHUP end the run as Ctrl-C does, at its next console call
// or wait, with 128 + the signal's number; every lock the checker holds
// at that moment (the player file's, the log's and the template's) is
// removed, the other program's lock it waits on stays.
TEST_F(StatwrdBinaryTest, EndingSignalsRemoveTheLocksHeld) {
  struct Case {
    int signal_number;
    int code;
  } cases[] = {{SIGTERM, 128 + SIGTERM}, {SIGHUP, 128 + SIGHUP}, {SIGINT, 255}};
  in.TurnOnLogAndNews();
  in.WriteSettings();
  std::string settings = ReadFile(in.prog() + "STATWRD.DAT");
  std::string lock = in.game() + "MAIL0.DAX";
  for (const Case& c : cases) {
    in.WritePlayers({Installation::Cheater()});
    std::string players = ReadFile(in.game() + "PLAYER.DAT");
    unlink((in.logs() + "STATWRD.LOG").c_str());
    // Another program keeps the first player's mail file locked.
    WriteFile(lock, "");
    int status = SignalWhileLocked(lock, c.signal_number);
    ASSERT_TRUE(WIFEXITED(status)) << c.signal_number;
    EXPECT_EQ(WEXITSTATUS(status), c.code) << c.signal_number;
    // The journal is begun before the first warning; a run that wrote
    // nothing removes it (its directory stays for the next run).
    EXPECT_EQ(Entries(in.prog()), (std::vector<std::string>{"STATWRD.DAT", "STATWRD.RUN",
                                                            "WARNMSG.DAT", "statwrd", "undo"}))
        << c.signal_number;
    EXPECT_TRUE(Entries(in.prog() + "undo/").empty()) << c.signal_number;
    EXPECT_EQ(Entries(in.game()), (std::vector<std::string>{"MAIL0.DAX", "PLAYER.DAT"}))
        << c.signal_number;
    // The player's record is not yet written back, the run is not dated,
    // the log (when a slow start got that far) has no total and no lock.
    EXPECT_TRUE(ReadFile(in.game() + "PLAYER.DAT") == players) << c.signal_number;
    EXPECT_EQ(ReadFile(in.prog() + "STATWRD.DAT"), settings) << c.signal_number;
    EXPECT_FALSE(Exists(in.logs() + "STATWRD.LOX")) << c.signal_number;
    if (Exists(in.logs() + "STATWRD.LOG")) {
      EXPECT_EQ(ReadFile(in.logs() + "STATWRD.LOG").find("Total"), std::string::npos)
          << c.signal_number;
    }
  }
}

// A write past the file-size limit (ulimit -f 8: the journal of 60
// players' corrections is larger) fails with its line; the run is not
// killed by SIGXFSZ with its locks left behind.
TEST_F(StatwrdBinaryTest, AWritePastTheFileSizeLimitIsError101NotAKill) {
  in.WritePlayers(std::vector<TestPlayer>(60, Installation::Cheater()));
  std::string players = ReadFile(in.game() + "PLAYER.DAT");
  EXPECT_EQ(RunCommand("cd " + in.root() + " && ulimit -f 8 && " + Emulated("./prog/statwrd") +
                       " >/dev/null 2>err"),
            101);
  std::string err = ReadFile(in.root() + "err");
  EXPECT_EQ(err.rfind("statwrd: cannot write " + in.prog() + "undo/STATWRD-", 0), 0) << err;
  EXPECT_NE(err.find(": File too large (error 101)\n"), std::string::npos) << err;
  EXPECT_TRUE(ReadFile(in.game() + "PLAYER.DAT") == players);
  EXPECT_FALSE(Exists(in.game() + "PLAYER.DAX"));
  EXPECT_FALSE(Exists(in.prog() + "STATWRD.DAX"));
}

TEST_F(StatwrdBinaryTest, CtrlCWhileWaitingForALockExits255) {
  // Another program keeps the player file's lock the whole time.
  std::string lock = in.game() + "PLAYER.DAX";
  int status = SignalWhileLocked(lock, SIGINT);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 255);
  TestPlayer p;
  p.name = "Ann\x01";
  p.hit_points_max = 51;
  EXPECT_EQ(ReadFile(in.game() + "PLAYER.DAT"), PlayerBytes(p) + PlayerBytes(TestPlayer()));
}

// Two runs of one installation at once: each is started in the background
// (its pid the checker's own: sh execs it), with standard output and error
// in files named after it.
class RunsAtOnce : public StatwrdBinaryTest {
 protected:
  void SetUp() override {
    StatwrdBinaryTest::SetUp();
    in.TurnOnLogAndNews();
    in.WriteSettings();
    players = ReadFile(in.game() + "PLAYER.DAT");
  }
  pid_t Start(const std::string& args, const std::string& tag) {
    unlink((in.root() + "/" + tag + ".err").c_str());
    pid_t pid = fork();
    if (pid == 0) {
      std::string command = "cd " + in.root() + " && exec " + Emulated("./prog/statwrd") + " " +
                            args + " >" + tag + ".out 2>" + tag + ".err";
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    return pid;
  }
  // Waits (up to 60 s) for the run to end: its exit code, -1 when it was
  // killed, or when it never ended (then it is killed).
  static int ExitCode(pid_t pid) {
    int status = 0;
    for (int i = 0; i < 6000; ++i) {
      if (waitpid(pid, &status, WNOHANG) == pid)
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      usleep(10000);
    }
    ADD_FAILURE() << "pid " << pid << " never ended";
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
  }
  // Waits (up to 30 s) until the run's standard error holds text.
  bool SaysOnStderr(const std::string& tag, const std::string& text) {
    std::string path = in.root() + "/" + tag + ".err";
    for (int i = 0; i < 3000; ++i) {
      if (Exists(path) && ReadFile(path).find(text) != std::string::npos) return true;
      usleep(10000);
    }
    ADD_FAILURE() << tag << " never said \"" << text
                  << "\"; it said: " << (Exists(path) ? ReadFile(path) : "nothing");
    return false;
  }
  std::string Said(const std::string& tag, const char* stream = "err") {
    return ReadFile(in.root() + "/" + tag + "." + stream);
  }
  // A first run held at the player file's lock, which a program of ours
  // keeps: it holds the run lock, and says so on its standard error.
  pid_t StartHeldRun() {
    started_after = time(nullptr);
    pid_t first = Start("", "first");
    SaysOnStderr("first", "waiting for " + in.game() + "PLAYER.DAX");
    started_before = time(nullptr);
    return first;
  }
  // The refusal, with the first run's pid and the time it started.
  void ExpectRefused(const std::string& said, pid_t first) {
    bool matches = false;
    for (time_t t = started_after - 2; t <= started_before + 1 && !matches; ++t) {
      struct tm local;
      localtime_r(&t, &local);
      char hms[16];
      strftime(hms, sizeof hms, "%H:%M:%S", &local);
      matches = said == "statwrd: another statwrd (pid " + std::to_string(first) + ", started " +
                            hms + ") is at work in this installation; nothing done\n";
    }
    EXPECT_TRUE(matches) << said;
  }
  static int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
  std::string players;
  time_t started_after = 0, started_before = 0;
};

// The timer and a cron line at the same minute: one run.
TEST_F(RunsAtOnce, TheSecondRunTouchesNothingAndSaysWhoIsAtWork) {
  LockHolder game(in.game() + "PLAYER.DAX", false, true);
  pid_t first = StartHeldRun();
  TreeState before = ReadTree(in.root());
  EXPECT_EQ(ExitCode(Start("", "second")), 1);
  EXPECT_EQ(Said("second", "out"), "");
  ExpectRefused(Said("second"), first);
  EXPECT_EQ(TreeChanges(before, ReadTree(in.root())), "new second.err\nnew second.out\n");
  game.LetGo();
  EXPECT_EQ(ExitCode(first), 0) << Said("first");
  EXPECT_EQ(ReadFile(in.game() + "MAIL0.DAT"), "warned\r\n");
  EXPECT_EQ(Count(ReadFile(in.logs() + "STATWRD.LOG"), "Total Violations"), 1);
}

// --wait: the second run starts when the first has ended, and finds
// nothing more to do.
TEST_F(RunsAtOnce, WithWaitTheSecondRunsAfterTheFirst) {
  LockHolder game(in.game() + "PLAYER.DAX", false, true);
  pid_t first = StartHeldRun();
  pid_t second = Start("--wait", "second");
  SaysOnStderr("second", "statwrd: waiting for another statwrd (pid " + std::to_string(first));
  game.LetGo();
  EXPECT_EQ(ExitCode(first), 0) << Said("first");
  EXPECT_EQ(ExitCode(second), 0) << Said("second");
  EXPECT_NE(Said("first", "out").find("Total Violations:   1"), std::string::npos);
  EXPECT_NE(Said("second", "out").find("Total Violations:   0"), std::string::npos)
      << Said("second", "out");
  EXPECT_EQ(ReadFile(in.game() + "MAIL0.DAT"), "warned\r\n");
  std::string log = ReadFile(in.logs() + "STATWRD.LOG");
  EXPECT_EQ(Count(log, "Total Violations:   1"), 1);
  EXPECT_EQ(Count(log, "Total Violations:   0"), 1);
}

// An undo started beside a run refuses, or with --wait undoes that run
// once it has ended: no record is lowered twice, nobody mailed twice.
TEST_F(RunsAtOnce, AnUndoBesideARunRefusesOrWaits) {
  for (bool wait : {false, true}) {
    SCOPED_TRACE(wait ? "--undo --wait" : "--undo");
    unlink((in.game() + "MAIL0.DAT").c_str());
    std::filesystem::remove_all(in.prog() + "undo");
    WriteFile(in.game() + "PLAYER.DAT", players);
    LockHolder game(in.game() + "PLAYER.DAX", false, true);
    pid_t first = StartHeldRun();
    pid_t undo = Start(wait ? "--undo --wait" : "--undo", "undo");
    if (wait) SaysOnStderr("undo", "statwrd: waiting for another statwrd");
    else EXPECT_EQ(ExitCode(undo), 1);
    if (!wait) ExpectRefused(Said("undo"), first);
    game.LetGo();
    EXPECT_EQ(ExitCode(first), 0) << Said("first");
    if (wait) {
      EXPECT_EQ(ExitCode(undo), 0) << Said("undo");
      EXPECT_TRUE(ReadFile(in.game() + "PLAYER.DAT") == players);
    } else {
      EXPECT_EQ(Said("undo", "out"), "");
      EXPECT_FALSE(ReadFile(in.game() + "PLAYER.DAT") == players);
    }
    EXPECT_EQ(ReadFile(in.game() + "MAIL0.DAT"), "warned\r\n");
  }
}

// The log's rotation beside a run always waits for it (no --wait needed:
// a timer starts it), then renames the log that run wrote whole.
TEST_F(RunsAtOnce, TheLogsRotationWaitsForTheRun) {
  LockHolder game(in.game() + "PLAYER.DAX", false, true);
  pid_t first = StartHeldRun();
  pid_t rotation = Start("--rotate-log", "rotate");
  SaysOnStderr("rotate", "statwrd: waiting for another statwrd (pid " + std::to_string(first));
  EXPECT_FALSE(Exists(in.logs() + "STATWRD.LOG.1"));
  game.LetGo();
  EXPECT_EQ(ExitCode(first), 0) << Said("first");
  EXPECT_EQ(ExitCode(rotation), 0) << Said("rotate");
  EXPECT_EQ(Said("rotate", "out").rfind("Rotated " + in.logs() + "STATWRD.LOG to STATWRD.LOG.1", 0),
            0u)
      << Said("rotate", "out");
  EXPECT_EQ(Entries(in.logs()), std::vector<std::string>{"STATWRD.LOG.1"});
  EXPECT_EQ(Count(ReadFile(in.logs() + "STATWRD.LOG.1"), "Total Violations:   1"), 1);
}

// Ctrl-C ends a wait however long it would be: for a lock a program of
// ours holds, and for another run with --wait.
TEST_F(RunsAtOnce, CtrlCEndsAWaitForAProgramOfOurs) {
  LockHolder game(in.game() + "PLAYER.DAX", false, true);
  pid_t first = StartHeldRun();
  pid_t second = Start("--wait", "second");
  SaysOnStderr("second", "statwrd: waiting for another statwrd");
  for (pid_t run : {second, first}) {
    kill(run, SIGINT);
    EXPECT_EQ(ExitCode(run), 255);
  }
  EXPECT_TRUE(ReadFile(in.game() + "PLAYER.DAT") == players);
  EXPECT_FALSE(Exists(in.game() + "MAIL0.DAT"));
  // The lock the first waited for is still its holder's.
  EXPECT_TRUE(Exists(in.game() + "PLAYER.DAX"));
}

}  // namespace
}  // namespace warden
