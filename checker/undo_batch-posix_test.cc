// The undo journal's group commit, watched at the file-system seam: the
// entries of a read-ahead block's corrections go to the disk with one
// flush, before any of those records is written and never between a
// record's fresh read and its write-back; and a record the game writes
// between the block's read and the fresh read is journaled by its fresh
// copy, or withdrawn when it needs no lowering any more, so the undo is
// exact either way.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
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

// Every record read, record write and flush, by the file it was made on.
class WatchedFileSystem : public FaultyFileSystem {
 public:
  using FaultyFileSystem::FaultyFileSystem;
  struct Call {
    Op op;
    std::string file;  // "PLAYER.DAT", "UND" (the journal) or "other"
    size_t size;
  };
  std::vector<Call> seen;
  // Run right after the journal's nth flush (the head's is the 1st).
  std::function<void(int)> after_journal_flush;

  int Open(int dir, const std::string& name, const OpenMode& mode, int* handle) override {
    int err = FaultyFileSystem::Open(dir, name, mode, handle);
    if (err == 0) {
      std::string file = "other";
      if (name.find("PLAYER.DAT") != std::string::npos) file = "PLAYER.DAT";
      if (name.find(".UND") != std::string::npos) file = "UND";
      files_[*handle] = file;
    }
    return err;
  }
  int ReadAt(int handle, void* bytes, size_t size, uint64_t at, size_t* done) override {
    seen.push_back({Op::kReadAt, FileOf(handle), size});
    return FaultyFileSystem::ReadAt(handle, bytes, size, at, done);
  }
  int WriteAt(int handle, const void* bytes, size_t size, uint64_t at, size_t* done) override {
    seen.push_back({Op::kWriteAt, FileOf(handle), size});
    return FaultyFileSystem::WriteAt(handle, bytes, size, at, done);
  }
  int Sync(int handle) override {
    seen.push_back({Op::kSync, FileOf(handle), 0});
    int err = FaultyFileSystem::Sync(handle);
    if (FileOf(handle) == "UND" && after_journal_flush) after_journal_flush(++journal_flushes_);
    return err;
  }
  long Count(Op op, const std::string& file) const {
    long n = 0;
    for (const Call& c : seen) n += c.op == op && c.file == file;
    return n;
  }

 private:
  std::string FileOf(int handle) const {
    auto it = files_.find(handle);
    return it == files_.end() ? "other" : it->second;
  }
  std::map<int, std::string> files_;
  int journal_flushes_ = 0;
};

class JournalBatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int s = 0; s < kStatisticCount; ++s) in.settings.CheckFlag(static_cast<Statistic>(s)) = 1;
    in.TurnOnLogAndNews();
    in.WriteSettings();
    in.WriteTemplate("1hit points |OH to |CH\r\n");
  }
  std::string players() const { return in.game() + "PLAYER.DAT"; }
  // The game's write of record n, as another program makes it.
  void GameWrites(int n, const TestPlayer& player) {
    int fd = open(players().c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    std::string bytes = PlayerBytes(player);
    ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), off_t{236} * n), 236);
    close(fd);
  }
  // A run through the watched seam; its exit code. The next program needs
  // in.NewPlatform().
  int WatchedRun() {
    in.NewPlatform();
    in.UseFileSystem(fs);
    return in.Run();
  }

  // The seam outlives the installation's platform, which may still use it.
  PosixFileSystem posix{TestWatches()};
  WatchedFileSystem fs{posix};
  Installation in;
};

TestPlayer Over(const std::string& name, int hit_points_max) {
  TestPlayer p;
  p.name = name;
  p.hit_points_max = hit_points_max;
  return p;
}

TEST_F(JournalBatchTest, EachBlockOfCorrectionsIsFlushedOnceBeforeItsWritesAndNotInTheirWindow) {
  // 700 records: blocks of 277 records start at 0, 277 and 554. Four
  // corrections in the first block, one in the second, none in the third.
  std::vector<TestPlayer> many(700);
  for (size_t i = 0; i < many.size(); ++i) many[i].name = "P" + std::to_string(i);
  for (int i : {3, 50, 51, 276, 400}) many[i].hit_points_max = 300 + i;
  in.WritePlayers(many);
  std::string before = ReadFile(players());

  ASSERT_EQ(WatchedRun(), 0) << in.Lines();
  // The head's flush, one a block with corrections, and the closing mark's.
  EXPECT_EQ(fs.Count(Op::kSync, "UND"), 4);
  EXPECT_EQ(fs.Count(Op::kWriteAt, "PLAYER.DAT"), 5);
  // Each record write comes after a flush of the journal, and no flush of
  // the journal comes between the record's fresh read (one record) and
  // its write.
  bool flushed = false, fresh = false;
  int writes = 0;
  for (const WatchedFileSystem::Call& c : fs.seen) {
    if (c.op == Op::kSync && c.file == "UND") {
      flushed = true;
      EXPECT_FALSE(fresh) << "a journal flush between a fresh read and its write-back";
    }
    if (c.op == Op::kReadAt && c.file == "PLAYER.DAT" && c.size == 236) fresh = true;
    if (c.op == Op::kWriteAt && c.file == "PLAYER.DAT") {
      EXPECT_TRUE(flushed) << "record write " << writes << " before any journal flush";
      EXPECT_TRUE(fresh) << "record write " << writes << " without a fresh read";
      fresh = false;
      ++writes;
    }
  }
  EXPECT_EQ(writes, 5);

  in.NewPlatform();
  EXPECT_EQ(in.Undo(), 0) << in.Lines() << in.Errors();
  EXPECT_NE(in.Lines().find("  Put back 5 records, kept 0, 0 already as before the run.\n"),
            std::string::npos)
      << in.Lines();
  EXPECT_TRUE(ReadFile(players()) == before);
}

TEST_F(JournalBatchTest, AGameWriteBetweenTheBlockAndTheFreshReadIsJournaledOrWithdrawn) {
  std::vector<TestPlayer> p = {Over("Bob", 300), Over("Ann", 20), Over("Cid", 400),
                               Over("Dee", 500)};
  in.WritePlayers(p);
  // Right after the block's flush, the game rewrites Bob (still over, with
  // other bytes) and Cid (no longer over).
  TestPlayer bob = Over("Bob", 350);
  bob.kids = 2;
  TestPlayer cid = Over("Cid", 20);
  cid.charm = 7;
  fs.after_journal_flush = [&](int nth) {
    if (nth != 2) return;
    GameWrites(0, bob);
    GameWrites(2, cid);
  };
  ASSERT_EQ(WatchedRun(), 0) << in.Lines();
  // Head, block, and the new entry of Bob's fresh copy; Cid's withdrawal;
  // the closing mark.
  EXPECT_EQ(fs.Count(Op::kSync, "UND"), 5);
  std::string after_run = ReadFile(players());
  EXPECT_EQ(after_run.substr(size_t{2} * 236, 236), PlayerBytes(cid))
      << "the game's write was lost";
  EXPECT_NE(in.Lines().find("Bob"), std::string::npos);
  EXPECT_EQ(in.Lines().find("Cid"), std::string::npos) << in.Lines();

  // What the run wrote is undone to what the game had written before it:
  // Bob as the game left him, Cid never written and not named.
  std::string journal = ReadFile(in.prog() + "undo/" + Entries(in.prog() + "undo/").at(0));
  Journal read;
  std::string error;
  ASSERT_TRUE(DecodeJournal(journal, &read, &error)) << error;
  EXPECT_EQ(read.entries.size(), 5u);  // block: Bob, Cid, Dee; Bob afresh; Cid withdrawn
  std::vector<JournalEntry> written = WrittenEntries(read);
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(written[0].before, PlayerBytes(bob));

  in.NewPlatform();
  EXPECT_EQ(in.Undo("", true), 0);
  EXPECT_NE(in.Lines().find("2 records"), std::string::npos) << in.Lines();
  in.NewPlatform();
  EXPECT_EQ(in.Undo(), 0) << in.Lines() << in.Errors();
  EXPECT_EQ(in.Errors(), "");
  EXPECT_NE(in.Lines().find("  Put back 2 records, kept 0, 0 already as before the run.\n"),
            std::string::npos)
      << in.Lines();
  std::string expected =
      PlayerBytes(bob) + PlayerBytes(p[1]) + PlayerBytes(cid) + PlayerBytes(p[3]);
  EXPECT_TRUE(ReadFile(players()) == expected);
}

// The run of the test above, killed before and after each of its record
// writes and flushes in turn (the fault wrapper's exit mode): the undo
// gives back exactly the file as it was before the run wrote, with the
// game's writes in it when they came before the kill. Only a kill between
// the game's write of a record and that record's new entry or withdrawal
// leaves an entry that the undo cannot tell from a write the game changed
// since; it keeps the game's bytes and names the record.
TEST_F(JournalBatchTest, AKilledRunWithAGameWriteBetweenBlockAndFreshReadIsUndoneExactly) {
  std::vector<TestPlayer> p = {Over("Bob", 300), Over("Ann", 20), Over("Cid", 400),
                               Over("Dee", 500)};
  TestPlayer bob = Over("Bob", 350);
  bob.kids = 2;
  TestPlayer cid = Over("Cid", 20);
  cid.charm = 7;
  auto game_writes = [&](int nth) {
    if (nth != 2) return;
    GameWrites(0, bob);
    GameWrites(2, cid);
  };
  in.WritePlayers(p);
  fs.after_journal_flush = game_writes;
  ASSERT_EQ(WatchedRun(), 0) << in.Lines();
  std::map<Op, long> calls;
  for (const WatchedFileSystem::Call& c : fs.seen) ++calls[c.op];
  std::string untouched =
      PlayerBytes(p[0]) + PlayerBytes(p[1]) + PlayerBytes(p[2]) + PlayerBytes(p[3]);
  std::string gamed = PlayerBytes(bob) + PlayerBytes(p[1]) + PlayerBytes(cid) + PlayerBytes(p[3]);

  int named = 0;
  for (Op op : {Op::kWriteAt, Op::kSync}) {
    for (bool after : {false, true}) {
      for (int nth = 1; nth <= calls[op]; ++nth) {
        std::string what = std::string(FaultyFileSystem::OpName(op)) +
                           (after ? " after " : " before ") + std::to_string(nth);
        for (const std::string& name : Entries(in.prog() + "undo/"))
          unlink((in.prog() + "undo/" + name).c_str());
        in.WritePlayers(p);
        pid_t child = fork();
        if (child == 0) {
          PosixFileSystem posix_here{TestWatches()};
          WatchedFileSystem killing(posix_here);
          killing.after_journal_flush = game_writes;
          int seen = 0;
          if (after) {
            killing.after_call = [&](Op done, const std::string&) {
              if (done == op && ++seen == nth) _exit(FaultyFileSystem::kStopExitCode);
            };
          } else {
            killing.Inject({op, "", nth, false, 0, true});
          }
          in.NewPlatform();
          in.UseFileSystem(killing);
          _exit(in.Run());
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << what;
        // The first run made undo/; the later ones flush less.
        if (WEXITSTATUS(status) == 0) continue;
        ASSERT_EQ(WEXITSTATUS(status), FaultyFileSystem::kStopExitCode) << what;
        bool game_wrote = ReadFile(players()).substr(size_t{2} * 236, 236) == PlayerBytes(cid);
        for (const std::string& dir : {in.prog(), in.game(), in.logs()})
          for (const std::string& name : Entries(dir))
            if (name.back() == 'X') unlink((dir + name).c_str());
        if (Entries(in.prog() + "undo/").empty()) {
          EXPECT_TRUE(ReadFile(players()) == (game_wrote ? gamed : untouched)) << what;
          continue;
        }
        Journal left;
        std::string error;
        ASSERT_TRUE(DecodeJournal(
            ReadFile(in.prog() + "undo/" + Entries(in.prog() + "undo/").at(0)), &left, &error));
        in.NewPlatform();
        int code = in.Undo();
        EXPECT_TRUE(ReadFile(players()) == (game_wrote ? gamed : untouched))
            << what << " game wrote " << game_wrote << "\n"
            << in.Lines();
        // A journal killed before its closing mark: the undo says so.
        if (!left.closed && !left.head_torn) {
          EXPECT_NE(code, 0) << what;
          EXPECT_NE(in.Errors().find(" ends early (no closing mark)"), std::string::npos)
              << what << in.Errors();
        }
        if (in.Errors().find(" kept as ") != std::string::npos) {
          ++named;
          EXPECT_TRUE(game_wrote) << what << in.Lines();
          EXPECT_EQ(in.Lines().find("Dee  kept"), std::string::npos) << what << in.Lines();
        }
      }
    }
  }
  // The window of the ambiguity is a few calls wide, not the run.
  EXPECT_LE(named, 4);
  EXPECT_GT(named, 0) << "no kill fell between the game's write and its entry";
}

TEST_F(JournalBatchTest, ARunWhoseEveryCorrectionTheGameUndidLeavesNoJournal) {
  in.WritePlayers({Over("Bob", 300), Over("Ann", 20)});
  fs.after_journal_flush = [&](int nth) {
    if (nth == 2) GameWrites(0, Over("Bob", 20));
  };
  ASSERT_EQ(WatchedRun(), 0) << in.Lines();
  EXPECT_EQ(fs.Count(Op::kWriteAt, "PLAYER.DAT"), 0);
  EXPECT_TRUE(Entries(in.prog() + "undo/").empty());
  EXPECT_EQ(ReadFile(players()), PlayerBytes(Over("Bob", 20)) + PlayerBytes(Over("Ann", 20)));
}

}  // namespace
}  // namespace warden
