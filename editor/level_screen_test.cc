#include "editor/level_screen.h"

#include <gtest/gtest.h>

#include "tests/editor_session.h"

namespace warden {
namespace {

// Values in the order of the screen's rows: hit points, strength, defense,
// charm, kids, forest fights, user fights.
using Shown = std::array<int, 7>;

Shown DefaultsShown(int level) {
  const int16_t* d = kExpectedDefaults[level - 1];  // in the record's column order
  return {d[0], d[4], d[3], d[2], d[1], d[5], d[6]};
}

std::vector<std::string> LevelScreenRows(int level, const Shown& v) {
  auto n = [](int value) { return std::to_string(value); };
  return EditorScreen({
      {5, "              {2}EDITING LEVEL: {A}" + n(level)},
      {7, "    {2}[{A}1{2}]  {F}MAX Hit Points: {2}" + n(v[0])},
      {8, "    {2}[{A}2{2}]  {F}MAX   Strength: {2}" + n(v[1])},
      {9, "    {2}[{A}3{2}]  {F}MAX    Defense: {2}" + n(v[2])},
      {10, "    {2}[{A}4{2}]  {F}MAX      Charm: {2}" + n(v[3])},
      {11, "    {2}[{A}5{2}]  {F}MAX       Kids: {2}" + n(v[4])},
      {12, "    {2}[{A}6{2}]  {F}MAX Forest Fights: {2}" + n(v[5])},
      {13, "    {2}[{A}7{2}]  {F}MAX   User Fights: {2}" + n(v[6])},
      {15, "    {2}[{A}D{2}]  {F}SET ALL TO DEFAULT SETTINGS"},
      {17, "    {2}[{A}>{2}] = Next Level, [{A}<{2}] = Previous Level,[{A}1{2}-{A}7{2}] Edit, "
           "[{A}Q{2}] to Quit:"},
  });
}

TEST(LevelScreen, DefaultsOfLevel1) {
  Session s;
  EXPECT_EQ(s.Run(Keys().Text("2qq")), 0);
  EXPECT_EQ(Rows(s.AtKey(1).screen), LevelScreenRows(1, {50, 100, 100, 30, 5, 30, 10}));
  EXPECT_EQ(s.AtKey(1).x, 69);
  EXPECT_EQ(s.AtKey(1).y, 17);
  EXPECT_EQ(FirstDifference(s.File(), NewFile(s.dir.path()).data), "");
}

TEST(LevelScreen, SteppingThroughTheLevelsStopsAtBothEnds) {
  struct Step {
    std::vector<int> codes;
    int level;  // shown after the codes
  } steps[] = {
      {{'<'}, 1}, {{','}, 1}, {{'>'}, 2}, {{'.'}, 3}, {{'<'}, 2}, {{','}, 1},
      {{'>', '>', '>', '>', '>', '>', '>', '>', '>', '>', '>'}, 12},
      {{'>'}, 12}, {{'.'}, 12},
      {{0, 60}, 11},  // F2
      {{0, 62}, 12},  // F4
      {{27, 'x', 13}, 12},
  };
  Keys k;
  k.Key('2');
  std::vector<size_t> shown_at;
  for (const Step& step : steps) {
    for (int code : step.codes) k.Key(code);
    shown_at.push_back(k.next());
  }
  k.Text("qq");
  Session s;
  EXPECT_EQ(s.Run(k), 0);
  for (size_t i = 0; i < std::size(steps); ++i) {
    int level = steps[i].level;
    EXPECT_EQ(Rows(s.AtKey(shown_at[i]).screen), LevelScreenRows(level, DefaultsShown(level)))
        << "step " << i;
  }
}

TEST(LevelScreen, EnteringAgainStartsAtLevel1) {
  Session s;
  EXPECT_EQ(s.Run(Keys().Text("2>>>q2qq")), 0);
  EXPECT_EQ(Row(s.AtKey(4).screen, 5), "              {2}EDITING LEVEL: {A}4");
  EXPECT_EQ(Rows(s.AtKey(6).screen), LevelScreenRows(1, DefaultsShown(1)));
}

TEST(LevelScreen, DefaultsKeyResetsEveryLevelAndStaysOnTheLevelShown) {
  struct Case {
    const char* name;
    Keys reset;
  } cases[] = {{"D", Keys().Key('D')}, {"d", Keys().Key('d')}, {"F10", Keys().Scan(68)}};
  for (const Case& c : cases) {
    Session s;
    Bytes file = NewFile(s.dir.path());
    for (int level = 1; level <= 12; ++level)
      for (int column = 0; column < 7; ++column) file.Max(level, column, 7);
    file.Str(0, "D:\\X\\");
    file.Byte(2000, 0x77);  // reserved
    file.Word(4792, 11);
    WriteFile(s.Path(), file.data);

    Keys k;
    k.Key('2').Key('>', 6);
    EXPECT_EQ(k.next(), 7u);
    k.codes.insert(k.codes.end(), c.reset.codes.begin(), c.reset.codes.end());
    size_t after_reset = k.next();
    k.Text("q2");
    size_t again = k.next();
    k.Text("qq");
    EXPECT_EQ(s.Run(k), 0) << c.name;
    EXPECT_EQ(Rows(s.AtKey(7).screen), LevelScreenRows(7, {7, 7, 7, 7, 7, 7, 7})) << c.name;
    EXPECT_EQ(Rows(s.AtKey(after_reset).screen), LevelScreenRows(7, {425, 700, 700, 210, 35, 30, 10}))
        << c.name;
    EXPECT_EQ(Rows(s.AtKey(again).screen), LevelScreenRows(1, {50, 100, 100, 30, 5, 30, 10}))
        << c.name;
    Bytes want = file;
    DefaultMaxima(want);
    EXPECT_EQ(FirstDifference(s.File(), want.data), "") << c.name;
  }
}

TEST(LevelScreen, EditsGoToTheLevelShownAndAreSavedAtLeast1) {
  Keys k;
  k.Text("2>>");
  k.Text("111\r" "212\r" "313\r" "414\r" "50\r" "6-5\r" "7$7fff\r");
  size_t shown = k.next();
  k.Text("<");
  size_t below = k.next();
  k.Text("qq");
  Session s;
  EXPECT_EQ(s.Run(k), 0);
  EXPECT_EQ(Rows(s.AtKey(shown).screen), LevelScreenRows(3, {11, 12, 13, 14, 0, -5, 32767}));
  EXPECT_EQ(Rows(s.AtKey(below).screen), LevelScreenRows(2, DefaultsShown(2)));
  Bytes want = NewFile(s.dir.path());
  want.Max(3, 0, 11);     // hit points
  want.Max(3, 1, 1);      // kids, 0 raised
  want.Max(3, 2, 14);     // charm
  want.Max(3, 3, 13);     // defense
  want.Max(3, 4, 12);     // strength
  want.Max(3, 5, 1);      // forest fights, -5 raised
  want.Max(3, 6, 32767);  // user fights
  EXPECT_EQ(FirstDifference(s.File(), want.data), "");
}

// A typo in a maximum ("1OO", a digit too many) or an empty entry keeps
// the maximum: stored as 0 or as its low 16 bits, the save would raise it
// to 1 and the next run would cut every player of the level to 1.
TEST(LevelScreen, TextThatIsNoNumberKeepsTheMaximum) {
  Keys k;
  k.Text("2>");
  k.Key('1');
  size_t enter = k.next() + 3;
  k.Text("1OO\r");
  k.Text(
      "5\r"
      "7abc\r"
      "240 \r"
      "399999\r"   // one digit too many: its low 16 bits were -31073
      "4$10000\r"  // 17 bits
      "6-32769\r");
  size_t shown = k.next();
  k.Text("qq");
  Session s;
  EXPECT_EQ(s.Run(k), 0);
  // The field shows the kept value in white until the screen is redrawn.
  EXPECT_EQ(Row(s.AfterKey(enter).screen, 7),
            "    {2}[{A}1{2}]  {F}MAX Hit Points: " + std::to_string(DefaultsShown(2)[0]));
  EXPECT_EQ(Rows(s.AtKey(shown).screen), LevelScreenRows(2, DefaultsShown(2)));
  EXPECT_EQ(FirstDifference(s.File(), NewFile(s.dir.path()).data), "");
}

// After the save, on standard error: each entry that was no number (what
// was typed, kept as the old value) and each maximum the save raised to 1,
// with what the next run does with it. The stored rules stay as they are.
TEST(LevelScreen, TheSaveSaysWhatWasNotTakenAsTyped) {
  Keys k;
  k.Text("1")
      .Text(
          "2y"
          "5n")
      .Text("q");  // hit points checked, charm not
  k.Text("2>>").Text(
      "10\r"
      "4-3\r");  // level 3: hit points 0, charm -3
  k.Text("<").Text(
      "24OO\r"
      "399999\r"
      "1-\r"
      "5  \r");                                         // level 2
  k.Text("7").Text("1").Key(0x82).Key(127).Text("\r");  // a CP437 letter, DEL
  k.Text("q").Text("1").Text("9abc\r").Text("q").Text("q");
  Session s;
  EXPECT_EQ(s.Run(k), 0);
  const std::string none = " typed, not a number from -32768 to 32767: kept ";
  auto n = [](int i) { return std::to_string(DefaultsShown(2)[i]); };
  EXPECT_EQ(
      s.rig.console.errors(),
      "ward-cfg: level 2, MAX Strength: \"4OO\"" + none + n(1) +
          "\n"
          "ward-cfg: level 2, MAX Defense: \"99999\"" +
          none + n(2) +
          "\n"
          "ward-cfg: level 2, MAX Hit Points: \"-\"" +
          none + n(0) +
          "\n"
          "ward-cfg: level 2, MAX User Fights: \"1\u00e9?\"" +
          none + n(6) +
          "\n"
          "ward-cfg: Min. # of Violation's For STATWARDEN To Write LOGNOW.TXT: \"abc\"" +
          none +
          "-1\n"
          "ward-cfg: level 3, MAX Hit Points: 0 typed, saved as 1: every player of level 3 "
          "will be cut to 1 hit point\n"
          "ward-cfg: level 3, MAX Charm: -3 typed, saved as 1: Charm is not checked now; once "
          "it is, every player of level 3 will be cut to 1 charm\n"
          // The new file's game directory: told after them, as before.
          "ward-cfg: the game directory C:\\LORD\\ does not exist (saved as typed); statwrd "
          "needs the directory that holds the game's PLAYER.DAT\n");
  // The rules of the store are unchanged: 0 and -3 saved as 1, every typo
  // keeping its maximum.
  SettingsRecord saved;
  std::string file = s.File();
  ASSERT_EQ(file.size(), saved.bytes.size());
  std::copy(file.begin(), file.end(), saved.bytes.begin());
  EXPECT_EQ(saved.Limit(3, kMaxHitPoints), 1);
  EXPECT_EQ(saved.Limit(3, kMaxCharm), 1);
  EXPECT_EQ(saved.Limit(2, kMaxStrength), DefaultsShown(2)[1]);
  EXPECT_EQ(saved.Limit(2, kMaxDefense), DefaultsShown(2)[2]);
  EXPECT_EQ(saved.Limit(2, kMaxUserFights), DefaultsShown(2)[6]);

  // Ctrl-C saves nothing, so it tells nothing either.
  Session broken;
  EXPECT_EQ(broken.Run(Keys().Text("2>>10\r24OO\r").Key(3)), 255);
  EXPECT_EQ(broken.rig.console.errors(), "");
}

// A file that already holds a maximum below 1 (not written by this
// editor) is raised by the save too, and says where the 0 came from.
TEST(LevelScreen, AMaximumBelow1FromTheFileIsToldToo) {
  Session s;
  Bytes file = NewFile(s.dir.path());
  file.Max(12, 5, 0);  // forest fights
  WriteFile(s.Path(), file.data);
  EXPECT_EQ(s.Run(Keys().Text("q")), 0);
  const std::string& errors = s.rig.console.errors();
  EXPECT_EQ(errors.substr(0, errors.find('\n') + 1),
            "ward-cfg: level 12, MAX Forest Fights: 0 in the settings file, saved as 1: Forest "
            "Fights is not checked now; once it is, every player of level 12 will be cut to 1 "
            "forest fight\n");
}

TEST(LevelScreen, BarAndClosingBlanks) {
  struct Case {
    char key;
    const char* entry;
    int row, x;
    std::string bar, after;
  } cases[] = {
      {'1', "-5", 7, 26, "    {2}[{A}1{2}]  {F}MAX Hit Points: {F/1}     ",
       "    {2}[{A}1{2}]  {F}MAX Hit Points: -5"},
      // Too big for 16 bits: the old maximum stays.
      {'5', "123456", 11, 26, "    {2}[{A}5{2}]  {F}MAX       Kids: {F/1}     ",
       "    {2}[{A}5{2}]  {F}MAX       Kids: 5"},
      // Wider than the bar: no closing blank is left to write.
      {'2', "-32768", 8, 26, "    {2}[{A}2{2}]  {F}MAX   Strength: {F/1}     ",
       "    {2}[{A}2{2}]  {F}MAX   Strength: -32768"},
      {'6', "42", 12, 29, "    {2}[{A}6{2}]  {F}MAX Forest Fights: {F/1}     ",
       "    {2}[{A}6{2}]  {F}MAX Forest Fights: 42"},
  };
  for (const Case& c : cases) {
    Keys k;
    k.Key('2').Key(c.key);
    size_t bar = k.next();
    k.Text(c.entry).Key(kEnterKey);
    size_t enter = k.next() - 1;
    Session s;
    EXPECT_EQ(s.Run(k), 255) << c.key;
    EXPECT_EQ(Row(s.AtKey(bar).screen, c.row), c.bar) << c.key;
    EXPECT_EQ(s.AtKey(bar).x, c.x) << c.key;
    EXPECT_EQ(Row(s.AfterKey(enter).screen, c.row), c.after) << c.key;
    // Blanks through the column after the bar of five.
    EXPECT_EQ(s.AfterKey(enter).x, c.x + 6) << c.key;
    EXPECT_EQ(s.AfterKey(enter).y, c.row) << c.key;
  }
}

}  // namespace
}  // namespace warden
