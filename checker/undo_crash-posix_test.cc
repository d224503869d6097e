// A run killed at each of its writes in turn, by the fault wrapper's exit
// mode (_exit at once: nothing flushed, no lock removed, as a crash or a
// power cut leaves it): the journal left behind undoes exactly what the
// run wrote into the player file, no more and no less.
#include <sys/wait.h>
#include <unistd.h>

#include <memory>

#include <gtest/gtest.h>

#include "checker/undo_journal.h"
#include "checker/undo_run.h"
#include "files/file_system.h"
#include "tests/faulty_file_system.h"
#include "tests/installation.h"

namespace warden {
namespace {

using Op = FaultyFileSystem::Op;

std::vector<TestPlayer> Players() {
  std::vector<TestPlayer> p(4);
  p[0].name = "Bob";  // three writes of one record
  p[0].hit_points_max = 300;
  p[0].strength = 150;
  p[0].kids = 9;
  p[1].name = "Ann";
  p[2].name = "Cid";
  p[2].charm = 61;
  p[2].level = 2;
  p[3].name = "Dee";
  p[3].user_fights = 11;
  return p;
}

// Where the run dies: before the nth call of op, or right after the nth
// call of op has done its work.
struct CrashPoint {
  Op op;
  int nth;
  bool after;
};

class UndoCrashTest : public ::testing::TestWithParam<Op> {
 protected:
  void Install() {
    in = std::make_unique<Installation>();
    for (int s = 0; s < kStatisticCount; ++s) in->settings.CheckFlag(static_cast<Statistic>(s)) = 1;
    in->TurnOnLogAndNews();
    in->WriteSettings();
    in->WriteTemplate("1hit points |OH to |CH\r\n3strength\r\n");
    in->WritePlayers(Players());
    before = ReadFile(players());
  }
  // How many calls of op a whole run makes.
  long CallsOfARun(Op op) {
    Install();
    PosixFileSystem posix{TestWatches()};
    FaultyFileSystem fs(posix);
    fs.record = true;
    in->UseFileSystem(fs);
    EXPECT_EQ(in->Run(), 0) << in->Lines();
    long calls = fs.count(op);
    in.reset();
    return calls;
  }
  // A fresh installation, its run killed at the point; returns the run's
  // exit status (86 when the point was reached, else the run's own code).
  int RunKilledAt(const CrashPoint& at) {
    Install();
    pid_t child = fork();
    if (child == 0) {
      PosixFileSystem posix{TestWatches()};
      FaultyFileSystem fs(posix);
      int seen = 0;
      if (at.after) {
        fs.after_call = [&](Op op, const std::string&) {
          if (op == at.op && ++seen == at.nth) _exit(FaultyFileSystem::kStopExitCode);
        };
      } else {
        fs.Inject({at.op, "", at.nth, false, 0, true});
      }
      in->UseFileSystem(fs);
      _exit(in->Run());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string players() const { return in->game() + "PLAYER.DAT"; }
  // The locks a killed run leaves stay until the next program's stale
  // rule takes them (nine polls); the test clears them to stay quick.
  void RemoveLeftLocks() {
    for (const std::string& dir : {in->prog(), in->game(), in->logs()})
      for (const std::string& name : Entries(dir))
        if (name.back() == 'X') unlink((dir + name).c_str());
  }

  std::unique_ptr<Installation> in;
  std::string before;
};

// Record writes (pwrite), appends (the journal, the mail, the log: write)
// and flushes (fsync): the run is killed before each one in turn, and
// right after each one.
TEST_P(UndoCrashTest, ARunKilledAtEveryWriteLeavesAJournalThatUndoesExactlyWhatItWrote) {
  Op op = GetParam();
  long calls = CallsOfARun(op);
  ASSERT_GT(calls, 0);
  int partly_written = 0;
  for (bool after : {false, true}) {
    for (int nth = 1; nth <= calls; ++nth) {
      std::string what = std::string(after ? "after " : "before ") + std::to_string(nth) + " of " +
                         std::to_string(calls);
      ASSERT_EQ(RunKilledAt({op, nth, after}), FaultyFileSystem::kStopExitCode) << what;
      std::string crashed = ReadFile(players());
      ASSERT_EQ(crashed.size(), before.size()) << what;
      int changed = 0;
      for (size_t r = 0; r < before.size() / 236; ++r)
        if (crashed.compare(236 * r, 236, before, 236 * r, 236) != 0) ++changed;

      RemoveLeftLocks();
      // Killed before its closing mark, the journal says the run stopped:
      // its whole entries are put back, and the undo exits 1 saying so.
      std::vector<std::string> journals = Entries(in->prog() + "undo/");
      Journal left;
      std::string error;
      bool closed = !journals.empty() &&
                    DecodeJournal(ReadFile(in->prog() + "undo/" + journals[0]), &left, &error) &&
                    left.closed;
      in->NewPlatform();
      int undone = in->Undo();
      EXPECT_TRUE(ReadFile(players()) == before) << what << "\n" << in->Lines();
      if (changed == 0) continue;
      if (changed < 3) ++partly_written;
      EXPECT_EQ(undone, closed ? 0 : 1) << what << "\n" << in->Lines() << in->Errors();
      if (!closed) {
        EXPECT_NE(in->Errors().find(" ends early (no closing mark)"), std::string::npos) << what;
      }
      EXPECT_NE(in->Lines().find("  Put back " + std::to_string(changed) + " record"),
                std::string::npos)
          << what << "\n"
          << in->Lines();
    }
  }
  // Crashes that found some records written and others not.
  if (op == Op::kWriteAt) {
    EXPECT_GT(partly_written, 3);
  }
}

INSTANTIATE_TEST_SUITE_P(EachKindOfWrite, UndoCrashTest,
                         ::testing::Values(Op::kWriteAt, Op::kWrite, Op::kSync),
                         [](const ::testing::TestParamInfo<Op>& op_info) {
                           return std::string(FaultyFileSystem::OpName(op_info.param));
                         });

}  // namespace
}  // namespace warden
