// The checker and the editor share STATWRD.DAT and hold its lock only
// while they read or write it. Each save changes only its own fields of the
// record the file holds at that moment: the checker its date, the editor
// everything but the date. So an editor's save during a run stays, and an
// editor session spanning a run keeps the run's date (the news is posted
// once a day, not again after the session).
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "checker/checker_run.h"
#include "editor/editor_settings.h"
#include "files/file_system.h"
#include "settings/settings_file.h"
#include "tests/faulty_file_system.h"
#include "support/locks.h"
#include "tests/installation.h"

namespace warden {
namespace {

using Op = FaultyFileSystem::Op;

// An editor of the installation: its own platform and record, loaded and
// saved as ward-cfg does at its start and at Q.
struct Editor {
  explicit Editor(const std::string& prog) : t(prog, "ward-cfg") { settings.SetProgramDir(prog); }
  void Load() {
    ASSERT_EQ(t.platform.Run([&] { LoadOrCreateSettings(t.platform, settings); }), 0);
  }
  void Save() {
    ASSERT_EQ(t.platform.Run([&] { SaveEditedSettings(t.platform, settings); }), 0);
  }
  TestPlatform t;
  SettingsRecord settings;
};

SettingsRecord OnDisk(const Installation& in) {
  SettingsRecord s;
  std::string bytes = ReadFile(in.prog() + "STATWRD.DAT");
  EXPECT_EQ(bytes.size(), static_cast<size_t>(kSettingsSize));
  bytes.resize(kSettingsSize);
  std::copy(bytes.begin(), bytes.end(), s.bytes.begin());
  return s;
}

std::string Date(const SettingsRecord& s) {
  return std::to_string(s.LastRunYear()) + "-" + std::to_string(s.LastRunMonth()) + "-" +
         std::to_string(s.LastRunDay());
}

class SettingsMerge : public ::testing::Test {
 protected:
  void SetUp() override {
    in.TurnOnLogAndNews();  // news once a day
    in.settings.SetLastRun(2026, 12, 21);
    in.WriteSettings();
    in.WriteTemplate("1hit points |OH to |CH\r\n");
    in.WritePlayers({Installation::Cheater(), Installation::Cheater()});
  }
  std::string News() {
    return Exists(in.game() + "LOGNOW.TXT") ? ReadFile(in.game() + "LOGNOW.TXT") : "";
  }

  // The file system outlives the installation's Files, which use it.
  FaultyFileSystem fs{TestFileSystem()};
  Installation in;
};

TEST_F(SettingsMerge, AnEditorsSaveDuringARunStays) {
  // The editor saves a new exempt name and level maximum while the
  // checker walks (right after its first write-back).
  bool saved = false;
  fs.after_call = [&](Op op, const std::string&) {
    if (op != Op::kWriteAt || saved) return;
    saved = true;
    Editor editor(in.prog());
    editor.Load();
    editor.settings.SetExemptPlayer(4, "Newly Exempt");
    editor.settings.SetLimit(3, kMaxCharm, 77);
    editor.Save();
  };
  in.UseFileSystem(fs);
  ASSERT_EQ(in.Run(), 0) << in.Lines();
  ASSERT_TRUE(saved);
  SettingsRecord after = OnDisk(in);
  EXPECT_EQ(after.ExemptPlayer(4), "Newly Exempt");
  EXPECT_EQ(after.Limit(3, kMaxCharm), 77);
  EXPECT_EQ(Date(after), "2026-12-22");  // and the run's date
  // Nothing else of either moved: the editor's record, dated.
  Editor check(in.prog());
  check.Load();
  check.settings.SetLastRun(2026, 12, 22);
  EXPECT_EQ(OnDisk(in).bytes, check.settings.bytes);
}

TEST_F(SettingsMerge, AnEditorSessionSpanningARunKeepsItsDateAndTheNewsIsPostedOnce) {
  Editor editor(in.prog());
  editor.Load();  // before the run: the date of yesterday's
  ASSERT_EQ(in.Run(), 0) << in.Lines();
  std::string news = News();
  ASSERT_NE(news, "");
  editor.settings.SetExemptPlayer(0, "Sam");
  editor.Save();  // after it
  SettingsRecord after = OnDisk(in);
  EXPECT_EQ(Date(after), "2026-12-22");
  EXPECT_EQ(after.ExemptPlayer(0), "Sam");
  // The second run of the day posts nothing more.
  in.NewPlatform();
  ASSERT_EQ(in.Run(), 0) << in.Lines();
  EXPECT_EQ(News(), news);
}

TEST_F(SettingsMerge, AFileThatHoldsNoWholeRecordGetsWhatTheProgramHolds) {
  // What each save writes when, between its load and its save, the file
  // was cut short, emptied or removed: its own record, as before.
  struct Case {
    const char* what;
    bool remove;
    size_t keep;  // bytes left when not removed
  } cases[] = {{"cut short", false, 100}, {"emptied", false, 0}, {"removed", true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = in.prog() + "STATWRD.DAT";
    auto spoil = [&] {
      if (c.remove) std::remove(path.c_str());
      else WriteFile(path, ReadFile(path).substr(0, c.keep));
    };
    // The checker's save: the record it loaded, with the date.
    in.WriteSettings();
    bool spoiled = false;
    fs.after_call = [&](Op op, const std::string&) {
      if (op == Op::kWriteAt && !spoiled) {
        spoiled = true;
        spoil();
      }
    };
    in.UseFileSystem(fs);
    ASSERT_EQ(in.Run(), 0) << in.Lines();
    SettingsRecord want = in.settings;
    want.SetLastRun(2026, 12, 22);
    EXPECT_EQ(OnDisk(in).bytes, want.bytes);
    fs.after_call = nullptr;

    // The editor's save: its record, with the dates it loaded.
    in.WriteSettings();
    Editor editor(in.prog());
    editor.Load();
    editor.settings.SetExemptPlayer(1, "Kim");
    spoil();
    editor.Save();
    EXPECT_EQ(OnDisk(in).bytes, editor.settings.bytes);
    EXPECT_EQ(Date(OnDisk(in)), "2026-12-21");
  }
}

// A clock for a program on a thread of its own: each wait counted where
// the test can read it, and slept for a moment so that it never spins.
class CountingClock : public Clock {
 public:
  DateTime Now() override { return TestDate(); }
  int64_t NowNs() override { return host_.NowNs(); }
  void SleepMs(int) override {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    ++sleeps;
  }
  std::atomic<int> sleeps{0};

 private:
  SystemClock host_;
};

// On a slow disk the checker's end-of-run save holds the settings lock
// through a long flush. The editor saving then waits for it (the lock's
// OS lock says a program of ours holds it) instead of taking it over as
// stale after 0.45 s, and then saves over the checker's record: its
// exempt name is not lost to the checker's rename that follows.
TEST_F(SettingsMerge, AnEditorSaveDuringACheckersSlowSaveWaitsAndStays) {
  Editor editor(in.prog());
  editor.Load();
  editor.settings.SetExemptPlayer(4, "Newly Exempt");
  CountingClock editor_clock;
  Files editor_files(TestFileSystem(), editor_clock);
  MemoryConsole editor_console;
  Platform editor_platform(editor_files, editor_console, editor_clock, in.prog() + "ward-cfg");
  std::atomic<bool> editor_done{false};
  std::thread editor_thread;
  bool in_save = false;
  fs.after_call = [&](Op op, const std::string& name) {
    if (op == Op::kCreateTemp && name.find("STATWRD.DAT") != std::string::npos) in_save = true;
    if (op != Op::kSync || !in_save || editor_thread.joinable()) return;
    // The flush of the checker's new settings file is slow: the editor
    // saves meanwhile, and the flush ends once the editor has waited well
    // past the stale poll, or has saved.
    editor_thread = std::thread([&] {
      EXPECT_EQ(editor_platform.Run([&] { SaveEditedSettings(editor_platform, editor.settings); }),
                0);
      editor_done = true;
    });
    for (int i = 0; i < 30000 && !editor_done && editor_clock.sleeps < 4 * kStaleLockPoll; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(editor_done || editor_clock.sleeps >= 4 * kStaleLockPoll)
        << "the editor never came to the settings lock";
  };
  in.UseFileSystem(fs);
  ASSERT_EQ(in.Run(), 0) << in.Lines();
  ASSERT_TRUE(editor_thread.joinable());
  editor_thread.join();
  // It said whom it waited for: this process, where the checker runs.
  std::string said = editor_console.errors();
  EXPECT_EQ(said.rfind(
                "ward-cfg: waiting for " + HostShown(in.prog()) + "STATWRD.DAX, the lock that ", 0),
            0u)
      << said;
#ifndef _WIN32  // Windows tells no lock's holder
  EXPECT_NE(said.find(" (pid " + std::to_string(getpid()) + ") holds; Ctrl-C ends the wait\n"),
            std::string::npos)
      << said;
#endif
  SettingsRecord after = OnDisk(in);
  EXPECT_EQ(after.ExemptPlayer(4), "Newly Exempt");
  EXPECT_EQ(Date(after), "2026-12-22");  // the run's date kept by the editor's save
}

}  // namespace
}  // namespace warden
