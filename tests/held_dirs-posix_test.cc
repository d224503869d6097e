// A directory of a run put out of the way mid-run and another directory,
// a link to one, or nothing put at its path, as a member who may write
// the directory above it could: the run goes on only in the directory it
// holds, stops with error 3 at its next look, names the swap, and makes
// nothing in what the path names now. With a watch and with timestamps.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <memory>
#include <ostream>
#include <tuple>

#include <gtest/gtest.h>

#include "files/dos_names.h"
#include "tests/faulty_file_system.h"
#include "tests/installation.h"

namespace warden {
namespace {

using Op = FaultyFileSystem::Op;

enum class Put { kLink, kNewDir, kNothing, kBack };

struct SwapCase {
  const char* what;
  bool logs;  // the log directory, else the game directory
  Put put;
  const char* reason;  // "" for a run that goes on to its end
  // The time of the directory's next check has come at the swap; else
  // the run goes on in the directory it holds until the check at its end.
  bool due = true;
  // Thousands of names in the game directory: it is watched, and the
  // watch's move event calls for the check at once.
  bool crowded = false;
};

void PrintTo(const SwapCase& c, std::ostream* out) { *out << c.what; }

const char* const kReplaced =
    "it was replaced (another directory or a link put at its path) while this run held it; the "
    "run stopped and made nothing in what is there now";

const SwapCase kCases[] = {
    {"the game directory for a link to a root-only directory", false, Put::kLink, kReplaced},
    {"the game directory for a new directory", false, Put::kNewDir, kReplaced},
    {"the game directory moved away", false, Put::kNothing,
     "it was moved away or removed while this run held it; the run stopped"},
    {"the log directory for a link to a root-only directory", true, Put::kLink, kReplaced},
    {"the log directory for a new directory", true, Put::kNewDir, kReplaced},
    {"the game directory for a link, found at the end", false, Put::kLink, kReplaced, false},
    {"the crowded game directory for a link, told by its watch", false, Put::kLink, kReplaced,
     false, true},
    // Looked at again and found the same: it stays held.
    {"the game directory moved away and back", false, Put::kBack, ""},
};

class HeldDirsTest : public ::testing::TestWithParam<std::tuple<bool, SwapCase>> {
 protected:
  void SetUp() override {
    in.TurnOnLogAndNews();
    in.WriteSettings();
    in.WriteTemplate("1warned\r\n");
    in.WritePlayers({Installation::Cheater(), Installation::Cheater(), Installation::Cheater()});
    if (Case().crowded) {
      ASSERT_EQ(RunCommand("cd '" + in.game() + "' && seq -f 'old%.0f.dat' 1 4000 | xargs touch"),
                0);
    }
    ASSERT_EQ(mkdir(target.c_str(), 0700), 0);
    in.UseFileSystem(fs);
  }
  const SwapCase& Case() const { return std::get<1>(GetParam()); }
  std::string Dir() const { return Case().logs ? in.logs() : in.game(); }
  // When the second warning's mail is locked (its file not yet made), the
  // directory is swapped, and the time of its next check has come.
  void SwapAtTheSecondMail() {
    std::string dir = Dir();
    dir.pop_back();
    Put put = Case().put;
    bool due = Case().due;
    auto done = std::make_shared<bool>(false);
    fs.after_call = [=, this](Op op, const std::string& name) {
      if (op != Op::kOpen || name != "MAIL1.DAX" || *done) return;
      *done = true;
      int done_swap = rename(dir.c_str(), moved.c_str());
      if (put == Put::kLink) done_swap |= symlink(target.c_str(), dir.c_str());
      if (put == Put::kNewDir) done_swap |= mkdir(dir.c_str(), 0755);
      if (put == Put::kBack) done_swap |= rename(moved.c_str(), dir.c_str());
      ASSERT_EQ(done_swap, 0) << dir;
      if (due) in.clock().SkipNs(DosNames::kRecheckNs);
    };
  }

  // The file systems outlive the installation's Files, which use them.
  PosixFileSystem posix{std::get<0>(GetParam()) && TestWatches()};
  FaultyFileSystem fs{posix};
  Installation in;
  ScratchDir outside;
  std::string target = outside / "root-only";
  std::string moved = outside / "moved";
};

INSTANTIATE_TEST_SUITE_P(Swaps, HeldDirsTest,
                         ::testing::Combine(::testing::Bool(), ::testing::ValuesIn(kCases)),
                         [](const auto& test_info) {
                           std::string name =
                               std::get<0>(test_info.param) ? "inotify_" : "timestamps_";
                           for (const char* c = std::get<1>(test_info.param).what; *c; ++c)
                             name += isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return name;
                         });

TEST_P(HeldDirsTest, ADirectoryReplacedMidRunIsNeverFollowed) {
  const SwapCase& c = Case();
  SwapAtTheSecondMail();
  std::string dir = Dir();
  bool stops = *c.reason != 0;
  EXPECT_EQ(in.Run(), stops ? 3 : 0) << in.Lines();
  if (stops) {
    EXPECT_EQ(in.console().reported(), "Runtime error 003 at 0000:0000.\n");
    EXPECT_EQ(in.Errors(), "statwrd: cannot go on in " + dir + ": " + c.reason + " (error 3)\n");
  } else {
    EXPECT_EQ(in.Errors(), "");
  }
  // Nothing was made in what the path names now, nor in the target.
  EXPECT_EQ(Entries(target), std::vector<std::string>{});
  if (c.put == Put::kNewDir) {
    EXPECT_EQ(Entries(dir), std::vector<std::string>{});
  }
  // The held directory, wherever it went, has the run's files and none of
  // its locks.
  std::string held = c.put == Put::kBack ? dir : moved + "/";
  for (const std::string& name : Entries(held))
    EXPECT_EQ(name.find(".DAX"), std::string::npos) << name;
  if (c.logs) {
    EXPECT_NE(ReadFile(held + "STATWRD.LOG").find("Over"), std::string::npos);
    for (const char* mail : {"MAIL0.DAT", "MAIL1.DAT", "MAIL2.DAT"})
      EXPECT_EQ(ReadFile(in.game() + mail), "warned\r\n") << mail;
  } else {
    bool watched = c.crowded && std::get<0>(GetParam()) && TestWatches();
    bool at_once = stops && (c.due || watched);
    EXPECT_EQ(ReadFile(held + "MAIL0.DAT"), "warned\r\n");
    EXPECT_EQ(Exists(held + "MAIL1.DAT"), !at_once);
    EXPECT_EQ(Exists(held + "MAIL2.DAT"), !at_once);
  }
}

// An undo holds the game directory its journal names from its start: one
// swapped for a link before the undo writes is never written through.
TEST(HeldDirsUndo, AGameDirectorySwappedBeforeTheWritesIsNeverFollowed) {
  Installation in;
  in.WriteSettings();
  in.WriteTemplate("1warned\r\n");
  in.WritePlayers({Installation::Cheater()});
  ASSERT_EQ(in.Run(), 0) << in.Lines();
  std::string lowered = ReadFile(in.game() + "PLAYER.DAT");
  ScratchDir outside;
  std::string target = outside / "root-only/", moved = outside / "moved/";
  ASSERT_EQ(mkdir(target.c_str(), 0700), 0);
  WriteFile(target + "PLAYER.DAT", lowered);
  PosixFileSystem posix{TestWatches()};
  FaultyFileSystem fs{posix};
  in.UseFileSystem(fs);
  std::string game = in.game().substr(0, in.game().size() - 1);
  // When the undo has locked the player file, before it opens it.
  fs.after_call = [&](Op op, const std::string& name) {
    if (op != Op::kOpen || name != "PLAYER.DAX" || Exists(moved)) return;
    ASSERT_EQ(rename(game.c_str(), moved.c_str()) | symlink(target.c_str(), game.c_str()), 0);
    in.clock().SkipNs(DosNames::kRecheckNs);
  };
  EXPECT_EQ(in.Undo(), 3) << in.Lines();
  EXPECT_EQ(in.Errors(),
            "statwrd: cannot go on in " + in.game() + ": " + kReplaced + " (error 3)\n");
  EXPECT_EQ(Entries(target), std::vector<std::string>{"PLAYER.DAT"});
  EXPECT_EQ(ReadFile(target + "PLAYER.DAT"), lowered);
  EXPECT_EQ(ReadFile(moved + "PLAYER.DAT"), lowered);
  EXPECT_FALSE(Exists(moved + "PLAYER.DAX"));
  in.NewPlatform();  // the platform's held directories close through fs: before it goes
}

}  // namespace
}  // namespace warden
