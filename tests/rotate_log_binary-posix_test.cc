// The log rotated while a run writes it: the run in-process, stopped
// halfway through its walk (its log block begun, the log's lock held)
// while the log is rotated by the built statwrd --rotate-log, or renamed
// as a plain rename rotation (logrotate's) renames it. Nothing of any
// block is lost, and no lock is left.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "tests/faulty_file_system.h"
#include "tests/installation.h"

namespace warden {
namespace {

std::vector<TestPlayer> Cheaters() {
  std::vector<TestPlayer> players;
  for (const char* name : {"Ann", "Bob", "Cid"}) {
    TestPlayer p = Installation::Cheater();
    p.name = name;
    players.push_back(p);
  }
  return players;
}

class RotateLogBinaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::copy_file(STATWRD_BIN, in.prog() + "statwrd");
    in.TurnOnLogAndNews();
    in.WriteSettings();
    in.WriteTemplate("1warned\r\n");
  }
  std::string log(const std::string& suffix = "") { return in.logs() + "STATWRD.LOG" + suffix; }
  // A run on three cheaters in-process; when its walk opens the second
  // one's mail (the first row logged, the log's lock held), meanwhile()
  // acts as the other program would.
  int RunWith(const std::function<void()>& meanwhile) {
    in.WritePlayers(Cheaters());
    FaultyFileSystem fs(TestFileSystem());
    bool done = false;
    fs.after_call = [&](FaultyFileSystem::Op op, const std::string& name) {
      if (done || op != FaultyFileSystem::Op::kOpen || name != "MAIL1.DAT") return;
      done = true;
      EXPECT_TRUE(Exists(in.logs() + "STATWRD.LOX"))
          << "the run does not hold the log's lock mid-walk";
      meanwhile();
    };
    in.UseFileSystem(fs);
    int code = in.Run();
    EXPECT_TRUE(done) << "the run never opened MAIL1.DAT";
    in.NewPlatform();
    return code;
  }
  Installation in;
};

// statwrd --rotate-log meets the lock of a run in its walk: it waits for
// it (asleep between two polls, the log not yet renamed), and renames the
// log once the run is done. A plain rename mid-block, as logrotate makes
// it without our lock: the run goes on writing through its descriptor,
// into the renamed file. Either way the run before, the run that was
// writing and the run after each have their whole block in STATWRD.LOG.1
// or STATWRD.LOG.
TEST_F(RotateLogBinaryTest, TheLogRotatedWhileARunWritesItLosesNothing) {
  struct Case {
    const char* what;
    bool by_statwrd;
  } cases[] = {{"statwrd --rotate-log", true}, {"a plain rename", false}};
  for (const Case& c : cases) {
    for (const std::string& name : Entries(in.logs())) unlink((in.logs() + name).c_str());
    // The run before: its block is what every run of these players
    // writes on the tests' date.
    in.WritePlayers(Cheaters());
    ASSERT_EQ(in.Run(), 0) << c.what << ": " << in.Errors();
    in.NewPlatform();
    std::string block = ReadFile(log());
    ASSERT_NE(block.find("Total Violations:   3"), std::string::npos) << block;

    pid_t rotation = -1;
    int code = RunWith([&] {
      if (!c.by_statwrd) {
        ASSERT_EQ(rename(log().c_str(), log(".1").c_str()), 0);
        return;
      }
      rotation = fork();
      if (rotation == 0) {
        int out = open((in.root() + "/rotate.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(out, 2);
        ExecProgram(in.prog() + "statwrd", {"--rotate-log"});
      }
      std::string seen;
      EXPECT_TRUE(WaitUntilAsleepIn(rotation, "nanosleep", 60, &seen))
          << "statwrd --rotate-log was never seen waiting for the log's lock in 60 s (" << seen
          << "): " << ReadFile(in.root() + "/rotate.out");
      // Waiting, it has renamed nothing.
      EXPECT_EQ(Entries(in.logs()), (std::vector<std::string>{"STATWRD.LOG", "STATWRD.LOX"}))
          << c.what;
    });
    EXPECT_EQ(code, 0) << c.what << ": " << in.Errors();
    if (rotation > 0) {
      int status = 0;
      ASSERT_EQ(waitpid(rotation, &status, 0), rotation);
      std::string said = ReadFile(in.root() + "/rotate.out");
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << said;
      EXPECT_EQ(said.rfind("Rotated " + log() + " to STATWRD.LOG.1; there was no older log", 0), 0u)
          << said;
    }
    // No new log until the next run.
    EXPECT_EQ(Entries(in.logs()), std::vector<std::string>{"STATWRD.LOG.1"}) << c.what;

    in.WritePlayers(Cheaters());
    ASSERT_EQ(in.Run(), 0) << c.what << ": " << in.Errors();
    in.NewPlatform();
    EXPECT_EQ(Entries(in.logs()), (std::vector<std::string>{"STATWRD.LOG", "STATWRD.LOG.1"}))
        << c.what;
    EXPECT_TRUE(ReadFile(log(".1")) == block + block) << c.what << ":\n" << ReadFile(log(".1"));
    EXPECT_TRUE(ReadFile(log()) == block) << c.what << ":\n" << ReadFile(log());
  }
}

}  // namespace
}  // namespace warden
