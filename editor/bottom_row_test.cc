// Row 25 of the screen model is never used: a terminal of 24 rows does not
// show it. Every screen, field editor and message is driven through a
// console that fails the moment anything would go there: a character
// written on row 25, a line end on it (which scrolls the screen, row 25
// included), a key waited for with the cursor on it, or a row 25 that is
// not blank on black.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <tuple>
#include <vector>

#include "tests/editor_session.h"
#include "tests/faulty_file_system.h"

namespace warden {
namespace {

constexpr int kBottom = kScreenHeight;

class BottomRowWatch : public MemoryConsole {
 public:
  void Write(std::string_view bytes) override {
    for (unsigned char c : bytes) {
      // CR, BS and BEL only move or sound; every other byte writes a glyph
      // or feeds a line.
      if (c != '\r' && c != 8 && c != 7) Check("wrote byte ", c);
      char byte = static_cast<char>(c);
      MemoryConsole::Write(std::string_view(&byte, 1));
      CheckBlank();
      Tick();
    }
  }
  void WriteGlyphs(std::string_view bytes) override {
    for (char c : bytes) {
      Check("wrote a glyph");
      MemoryConsole::WriteGlyphs(std::string_view(&c, 1));
      CheckBlank();
      Tick();
    }
  }
  void WriteLn() override {
    Check("ended a line");
    MemoryConsole::WriteLn();
    CheckBlank();
    Tick();
  }
  void ClearScreen() override {
    MemoryConsole::ClearScreen();
    CheckBlank();
  }
  int ReadKey() override {
    Check("waited for a key");
    ++keys_read_;
    return MemoryConsole::ReadKey();
  }

  // Ctrl-C from outside (SIGINT) after the given number of writes, so that
  // "^C" comes wherever a screen is being drawn.
  void BreakAfterWrites(int writes) { break_after_ = writes; }

  const std::vector<std::string>& faults() const { return faults_; }

 private:
  // The message is made only for a fault: this runs for every byte.
  void Check(const char* what, int byte = -1) {
    if (WhereY() == kBottom)
      Fault(what + (byte >= 0 ? std::to_string(byte) : std::string()) + " on row 25");
  }
  // After every byte: a walk along the row's cells, not a call for each
  // (the test makes millions of these).
  void CheckBlank() {
    const Cell* row = &screen().at(1, kBottom);
    for (const Cell* cell = row; cell != row + kScreenWidth; ++cell) {
      if (cell->ch != ' ' || cell->bg() != 0) {
        Fault("row 25 is no longer blank on black: '" + Row(screen(), kBottom) + "'");
        return;
      }
    }
  }
  void Tick() {
    if (break_after_ >= 0 && writes_++ == break_after_) RequestBreak();
  }
  void Fault(const std::string& what) {
    if (faults_.size() < 5) faults_.push_back("at key " + std::to_string(keys_read_) + ": " + what);
  }

  std::vector<std::string> faults_;
  int break_after_ = -1, writes_ = 0, keys_read_ = 0;
};

// Wide values that keep to their rows: each text ends ten columns before
// its row does, which leaves room for what the field tests type (a longer
// value wraps onto the rows below, as the screens write values in full,
// and can then push the prompt down); the news lines full of colour codes;
// every number at its extremes.
std::string Letters(size_t n) {
  std::string text;
  for (int i = 0; text.size() < n; ++i) text += static_cast<char>('A' + i % 26);
  return text;
}

std::string FullFile(const std::string& dir) {
  Bytes b = NewFile(dir);
  // 60 visible characters after the 9 of the prompt, colour codes between.
  std::string news;
  for (int i = 0; i < 10; ++i) news += std::string("`") + "20%"[i % 3] + "News ";
  news += std::string(60 - 50, '=');
  b.Str(0, Letters(69 - 38));    // after "     [1] What is your LORD Directory: "
  b.Str(256, Letters(69 - 44));  // after "     [L] Path to LOG file (Blank for None): "
  for (int line = 0; line < 3; ++line) b.Str(778 + 256 * line, news);
  for (int slot = 0; slot < 10; ++slot) b.Str(2062 + 256 * slot, Letters(69 - 28));
  b.Word(776, -32768);
  for (int level = 1; level <= 12; ++level)
    for (int c = 0; c < 7; ++c) b.Max(level, c, c % 2 ? -32768 : 32767);
  return b.data;
}

// The host's files without their flushes to the disk: what is on screen
// is all these tests look at, and thousands of sessions each save.
class UnflushedFileSystem : public FaultyFileSystem {
 public:
  UnflushedFileSystem() : FaultyFileSystem(TestFileSystem()) {}
  int Sync(int) override { return 0; }
};

// ward-cfg on the watching console, in a directory of its own, on the
// settings of a new installation or on the longest values.
struct WatchedRun {
  explicit WatchedRun(bool longest = false)
      : clock(TestDate()),
        files(seam, clock),
        platform(files, console, clock, dir.path() + "ward-cfg") {
    WriteFile(dir / "STATWRD.DAT", longest ? FullFile(dir.path()) : NewFile(dir.path()).data);
  }
  int Run(const std::vector<int>& keys) {
    console.PushKeys(keys);
    int code = RunEditor(platform);
    ClearBreak();
    return code;
  }
  ScratchDir dir;
  UnflushedFileSystem seam;
  FixedClock clock;
  Files files;
  BottomRowWatch console;
  Platform platform;
};

std::string Describe(const std::vector<int>& keys) {
  std::string text;
  for (int k : keys)
    text +=
        (k >= 32 && k < 127) ? std::string(1, static_cast<char>(k)) : "<" + std::to_string(k) + ">";
  return text;
}

void ExpectNoFaults(const WatchedRun& run, const std::vector<int>& keys, const std::string& what) {
  EXPECT_TRUE(run.console.faults().empty()) << what << ", keys " << Describe(keys) << ":\n  "
                                            << testing::PrintToString(run.console.faults());
}

// The keys that open each screen from the main menu (none: the menu
// itself).
const std::vector<std::vector<int>> kScreens = {{}, {'1'}, {'2'}, {'3'}};

// Every key code and every key of two codes on every screen, each followed
// by what a field might take and the way back out; on a new installation
// and on a record of the longest values. One case for each screen, record,
// kind of key (one code or two) and half of the codes, so that ctest
// spreads them and each stays well within its time under Wine.
class EveryKey : public ::testing::TestWithParam<std::tuple<size_t, bool, bool, bool>> {};

TEST_P(EveryKey, OnEveryScreen) {
  const std::vector<int>& screen = kScreens[std::get<0>(GetParam())];
  bool longest = std::get<1>(GetParam());
  bool two_codes = std::get<2>(GetParam());
  bool upper_half = std::get<3>(GetParam());
  std::vector<std::vector<int>> presses;
  for (int code = upper_half ? 128 : 1; code < (upper_half ? 256 : 128); ++code) {
    if (code == kCtrlC) continue;
    if (two_codes) presses.push_back({0, code});
    else presses.push_back({code});
  }
  for (const std::vector<int>& press : presses) {
    std::vector<int> keys = screen;
    keys.insert(keys.end(), press.begin(), press.end());
    // A field takes a few characters and Enter, a yes/no field the first
    // of them; then back to the menu, where the keys end (Ctrl-C).
    for (int i = 0; i < 12; ++i) keys.push_back('0' + i % 10);
    for (int k : {13, int('q'), int('q')}) keys.push_back(k);
    WatchedRun run(longest);
    int code = run.Run(keys);
    EXPECT_TRUE(code == 255 || code == 0) << "exit " << code << ", keys " << Describe(press);
    ExpectNoFaults(run, press, longest ? "longest values" : "new installation");
    if (HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(BottomRow, EveryKey,
                         ::testing::Combine(::testing::Range<size_t>(0, 4), ::testing::Bool(),
                                            ::testing::Bool(), ::testing::Bool()));

// Every field editor at work: typing past what a field takes, Backspace
// past its start, Esc and Ctrl-A in a number, keys of two codes, every
// field of every screen; and Ctrl-C (the end of the keys) after each key
// of it, so that "^C" comes wherever the cursor waits.
std::vector<int> EveryFieldKeys() {
  Keys k;
  // The fields nearest the bottom of their screens are typed to the end of
  // their rows, past their bars (a value that wraps onto the rows below
  // pushes the screen down when it is shown in full).
  auto text_field = [&](int key, size_t typed) {
    k.Key(key).Key(kBackspaceKey, 3).Text(std::string(typed, 'w')).Key(kBackspaceKey, 2);
    k.Scan(75).Key(27).Key(9).Key(kEnterKey);
  };
  auto number_field = [&](int key, size_t typed) {
    k.Key(key).Text("12").Key(27).Text("9").Key(1).Text(std::string(typed, '7')).Key(19);
    k.Scan(59).Key(kBackspaceKey, 3).Text("-32768").Key(kEnterKey);
  };
  k.Key('1');
  for (int key : {int{'1'}, int{'L'}, int{'a'}, int{'B'}}) text_field(key, 8);
  text_field('c', 70);
  for (int key = '2'; key <= '8'; ++key) k.Key(key).Key('y');
  k.Key('2').Scan(68);
  number_field('9', 130);
  k.Key('q').Key('2');
  for (int level = 0; level < 13; ++level) k.Key('>');
  for (int key = '1'; key <= '6'; ++key) number_field(key, 3);
  number_field('7', 130);
  k.Key('d').Scan(60).Scan(62).Key('q').Key('3');
  for (int slot = '0'; slot <= '8'; ++slot) text_field(slot, 5);
  text_field('9', 51);
  k.Key('q').Key('q');
  return k.codes;
}

// The keys of a run that ends after n of them.
std::vector<int> Cut(const std::vector<int>& keys, size_t n) {
  return std::vector<int>(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(n));
}

// Where the script is cut for a Ctrl-C: after the key that ends a field
// (Enter, or the key of a yes/no field) and after the key that follows it,
// so that "^C" comes on each screen's prompt and at the start of each
// field.
std::vector<size_t> FieldEndCuts(const std::vector<int>& keys) {
  std::vector<size_t> cuts = {0};
  for (size_t n = 1; n < keys.size(); ++n) {
    if (keys[n - 1] == kEnterKey || keys[n - 1] == 'y') {
      cuts.push_back(n);
      cuts.push_back(n + 1);
    }
  }
  return cuts;
}

// The whole script in one session, watched after every key; then a
// session cut at each field's end. Linear in the script's length: the
// exhaustive form, a cut after every key, is EveryCut below.
class EveryField : public ::testing::TestWithParam<bool> {};

TEST_P(EveryField, AndCtrlCAtEachFieldsEnd) {
  const std::vector<int> keys = EveryFieldKeys();
  bool longest = GetParam();
  const std::string values = longest ? "longest values, " : "";
  {
    WatchedRun run(longest);
    EXPECT_EQ(run.Run(keys), 0);
    ExpectNoFaults(run, {}, values + "all keys");
  }
  std::vector<size_t> cuts = FieldEndCuts(keys);
  EXPECT_GT(cuts.size(), 60u);  // every field of every screen
  for (size_t n : cuts) {
    WatchedRun run(longest);
    EXPECT_EQ(run.Run(Cut(keys, n)), 255) << n;
    ExpectNoFaults(run, {}, values + std::to_string(n) + " keys");
    if (HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(BottomRow, EveryField, ::testing::Bool());

// The cuts, 0 keys to all of them, dealt into slices, each a case of its
// own so that ctest spreads them. Quadratic in the script's length: left
// out of the test binary's default run, run by ctest as bottom_row_every_cut
// (label "exhaustive").
constexpr int kCutSlices = 12;

size_t FirstCutOf(size_t keys, int slice) { return (keys + 1) * slice / kCutSlices; }

class EveryCut : public ::testing::TestWithParam<std::tuple<bool, int>> {};

TEST_P(EveryCut, DISABLED_CtrlCAfterEveryKey) {
  const std::vector<int> keys = EveryFieldKeys();
  bool longest = std::get<0>(GetParam());
  int slice = std::get<1>(GetParam());
  for (size_t n = FirstCutOf(keys.size(), slice); n < FirstCutOf(keys.size(), slice + 1); ++n) {
    WatchedRun run(longest);
    std::vector<int> cut(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(n));
    int code = run.Run(cut);
    EXPECT_EQ(code, n == keys.size() ? 0 : 255) << n;
    ExpectNoFaults(run, {}, (longest ? "longest values, " : "") + std::to_string(n) + " keys");
    if (HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(BottomRow, EveryCut,
                         ::testing::Combine(::testing::Bool(), ::testing::Range(0, kCutSlices)));

// Every cut, 0 to all, is in exactly one slice.
TEST(BottomRow, TheSlicesOfTheCutsTakeEachOnce) {
  size_t keys = EveryFieldKeys().size();
  EXPECT_EQ(FirstCutOf(keys, 0), 0u);
  EXPECT_EQ(FirstCutOf(keys, kCutSlices), keys + 1);
  for (int slice = 0; slice < kCutSlices; ++slice)
    EXPECT_LT(FirstCutOf(keys, slice), FirstCutOf(keys, slice + 1)) << slice;
}

// Ctrl-C from outside arrives while a screen is being drawn: "^C" is
// written wherever the drawing stands.
TEST(BottomRow, CtrlCWhileAScreenIsDrawn) {
  Keys k;
  k.Text("1q2>1\r3q").Key('q');
  for (bool longest : {false, true}) {
    for (int writes = 0; writes < 1500; writes += 3) {
      WatchedRun run(longest);
      run.console.BreakAfterWrites(writes);
      run.Run(k.codes);
      ExpectNoFaults(run, {}, "a break after " + std::to_string(writes) + " writes");
      if (HasFailure()) return;
    }
  }
}

// The failure messages: a save that cannot write its file after Q from the
// menu (after each screen was shown, with the longest values too), and a
// new file that cannot be made at the start.
TEST(BottomRow, FailureMessages) {
  if (!FileSizeLimit::Available()) GTEST_SKIP() << "no file size limit on this host";
  for (int start : {0, 1, 2}) {
    for (const std::vector<int>& screen : kScreens) {
      WatchedRun run(start == 1);
      if (start == 2) unlink((run.dir / "STATWRD.DAT").c_str());
      std::vector<int> keys = screen;
      if (!screen.empty()) keys.push_back('q');
      keys.push_back('q');
      int code;
      {
        FileSizeLimit disk_full(1000);
        code = run.Run(keys);
      }
      EXPECT_EQ(code, 1);
      EXPECT_EQ(run.console.lines().back(), "  Please Correct and try again.");
      ExpectNoFaults(run, keys, start == 2 ? "a failed start" : "a failed save");
    }
  }
}

}  // namespace
}  // namespace warden
