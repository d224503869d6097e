#include "editor/general_screen.h"

#include <gtest/gtest.h>

#include "tests/editor_session.h"

namespace warden {
namespace {

const char kNews1[] = "                                `2-`0=`2-`0=`2-`0=`2- ";
const char kNews2[] = "`%Police working for `0STATWARDEN `%were seen in town making arrests!";

std::map<int, std::string> DefaultRows() {
  return {
      {5, "     {2}[{A}1{2}] {F}What is your LORD Directory: {2}C:\\LORD\\"},
      {6, "     {2}[{A}L{2}] {F}Path to LOG file (Blank for None):"},
      {7, "     {2}[{A}2{2}] {F}Do you want STATWARDEN to check Hit Points? {2}Yes."},
      {8, "     {2}[{A}3{2}] {F}Do you want STATWARDEN to check    Defense? {2}No."},
      {9, "     {2}[{A}4{2}] {F}Do you want STATWARDEN to check   Strength? {2}No."},
      {10, "     {2}[{A}5{2}] {F}Do you want STATWARDEN to check      Charm? {2}No."},
      {11, "     {2}[{A}6{2}] {F}Do you want STATWARDEN to check       Kids? {2}No."},
      {12, "     {2}[{A}7{2}] {F}Do you want STATWARDEN to check Forest Fights? {2}No."},
      {13, "     {2}[{A}8{2}] {F}Do you want STATWARDEN to check   User Fights? {2}No."},
      {14, "     {2}[{A}9{2}] {F}Min. # of Violation's For STATWARDEN To Write LOGNOW.TXT? {2}-1"},
      {15, "        {2}({A}-1 {F}For Never{2}, {A}0 {F}For 1x Per Day{2}, {F}Read Docs For More "
           "Info!{2})"},
      {17, "     {F}What do you want STATWARDEN to Write to the LOGNOW.TXT (3 Lines)"},
      {18, "     {2}[{A}A{2}]" + std::string(33, ' ') + "-{A}={2}-{A}={2}-{A}={2}-"},
      {19, "     {2}[{A}B{2}] {F}Police working for {A}STATWARDEN {F}were seen in town making "
           "arrests!"},
      {20, "     {2}[{A}C{2}]"},
      {23, "     {2}[{A}1{2}-{A}9{2},{A}L{2},{A}A{2}-{A}C{2}] Edit, [{A}Q{2}] to Quit:"},
  };
}

TEST(GeneralScreen, DefaultsOfANewFile) {
  Session s;
  EXPECT_EQ(s.Run(Keys().Text("1qq")), 0);
  EXPECT_EQ(Rows(s.AtKey(1).screen), EditorScreen(DefaultRows()));
  EXPECT_EQ(s.AtKey(1).x, 37);
  EXPECT_EQ(s.AtKey(1).y, 23);
  // Back on the menu at once; nothing written there.
  EXPECT_EQ(Row(s.AtKey(2).screen, 5), "                   {2}[{A}1{2}] {F}General Config");
  EXPECT_EQ(FirstDifference(s.File(), NewFile(s.dir.path()).data), "");
}

TEST(GeneralScreen, EveryRowEditedShownAndSaved) {
  Keys k;
  k.Key('1');
  k.Key('1').Key(kBackspaceKey, 8).Text("D:\\GAMES\\LORD").Key(kEnterKey);
  k.Key('l').Text("D:\\LOGS").Key(kEnterKey);
  k.Text("2n3y4").Key(kEnterKey).Text("5Y6x7y");
  // The yes/no field reads the 0 of F1; the screen then ignores its 59.
  k.Key('8').Scan(59);
  k.Key('9').Text("$10").Key(kEnterKey);
  k.Key('A').Key(kBackspaceKey, 60).Key(kEnterKey);
  k.Key('b').Text(" Run!").Key(kEnterKey);
  // Left and Delete come as two codes and type nothing.
  k.Key('c').Text("`!Third").Scan(75).Scan(83).Key(kEnterKey);
  size_t last = k.next();
  k.Text("qq");
  Session s;
  EXPECT_EQ(s.Run(k), 0);

  std::map<int, std::string> rows = DefaultRows();
  rows[5] = "     {2}[{A}1{2}] {F}What is your LORD Directory: {2}D:\\GAMES\\LORD";
  rows[6] = "     {2}[{A}L{2}] {F}Path to LOG file (Blank for None): {2}D:\\LOGS";
  rows[7] = "     {2}[{A}2{2}] {F}Do you want STATWARDEN to check Hit Points? {2}No.";
  rows[8] = "     {2}[{A}3{2}] {F}Do you want STATWARDEN to check    Defense? {2}Yes.";
  rows[10] = "     {2}[{A}5{2}] {F}Do you want STATWARDEN to check      Charm? {2}Yes.";
  rows[12] = "     {2}[{A}7{2}] {F}Do you want STATWARDEN to check Forest Fights? {2}Yes.";
  rows[14] = "     {2}[{A}9{2}] {F}Min. # of Violation's For STATWARDEN To Write LOGNOW.TXT? {2}16";
  rows[18] = "     {2}[{A}A{2}]";
  rows[19] = "     {2}[{A}B{2}] {F}Police working for {A}STATWARDEN {F}were seen in town making "
             "arrests! Run!";
  rows[20] = "     {2}[{A}C{2}] {B}Third";
  EXPECT_EQ(Rows(s.AtKey(last).screen), EditorScreen(rows));

  Bytes want = NewFile(s.dir.path());
  want.Str(0, "D:\\GAMES\\LORD\\");
  want.Str(256, "D:\\LOGS\\");
  want.Byte(768, 0);  // hit points
  want.Byte(769, 0);  // strength
  want.Byte(770, 1);  // defense
  want.Byte(771, 1);  // charm
  want.Byte(772, 0);  // kids
  want.Byte(773, 1);  // forest fights
  want.Byte(774, 0);  // user fights
  want.Byte(775, 1);  // LogEnabled
  want.Word(776, 16);
  want.Byte(778, 0);  // emptied: only the length changes
  want.Str(1034, std::string(kNews2) + " Run!");
  want.Str(1290, "`!Third");
  EXPECT_EQ(FirstDifference(s.File(), want.data), "");
}

// What a sysop new to the fields types: Ctrl-U clears the old directory
// at once (typed after it, the new path was appended to "C:\LORD\"),
// Esc leaves a field as it was, and cursor and function keys type nothing
// into a path (Home typed "G").
TEST(GeneralScreen, TextFieldsClearLeaveAndIgnoreKeysOfTwoCodes) {
  Keys k;
  k.Key('1');
  k.Key('1').Key(21).Text("/srv/bbs/lord").Key(kEnterKey);
  k.Key('l').Text("/var/log/sw").Key(27);                          // left: still no log
  k.Key('a').Key(21).Text("typed").Key(27);                        // left: the default line
  k.Key('c').Scan(71).Scan(79).Scan(59).Scan(45).Text("x\t\x1b");  // Home End F1 Alt-X, Tab, Esc
  size_t last = k.next();
  k.Text("qq");
  Session s;
  EXPECT_EQ(s.Run(k), 0);
  std::map<int, std::string> rows = DefaultRows();
  rows[5] = "     {2}[{A}1{2}] {F}What is your LORD Directory: {2}/srv/bbs/lord";
  EXPECT_EQ(Rows(s.AtKey(last).screen), EditorScreen(rows));
  Bytes want = NewFile(s.dir.path());
  want.Str(0, "/srv/bbs/lord/");  // a Linux path ends in "/"
  EXPECT_EQ(FirstDifference(s.File(), want.data), "");
}

// Each field: the row while its editor waits for the first key, and the row
// the editor leaves behind, before the screen is drawn again.
TEST(GeneralScreen, BarsAndClosingBlanks) {
  struct Case {
    const char* name;
    Keys keys;  // from the general screen, the field's key first
    int row;
    std::string bar;
    int bar_x;
    std::string after;
    int after_x, after_y;
  } cases[] = {
      {"game directory", Keys().Text("1X").Key(kEnterKey), 5,
       "     {2}[{A}1{2}] {F}What is your LORD Directory: {2/1}C:\\LORD\\" + std::string(22, ' '),
       47, "     {2}[{A}1{2}] {F}What is your LORD Directory: {2}C:\\LORD\\X", 70, 5},
      {"log path", Keys().Text("LD:\\L").Key(kEnterKey), 6,
       "     {2}[{A}L{2}] {F}Path to LOG file (Blank for None): {F/1}" + std::string(30, ' '), 45,
       "     {2}[{A}L{2}] {F}Path to LOG file (Blank for None): {2}D:\\L", 76, 6},
      {"hit points", Keys().Text("2n"), 7,
       "     {2}[{A}2{2}] {F}Do you want STATWARDEN to check Hit Points? {F/1}Yes. ", 54,
       "     {2}[{A}2{2}] {F}Do you want STATWARDEN to check Hit Points? No.", 60, 7},
      {"forest fights", Keys().Text("7y"), 12,
       "     {2}[{A}7{2}] {F}Do you want STATWARDEN to check Forest Fights? {F/1}No.  ", 57,
       "     {2}[{A}7{2}] {F}Do you want STATWARDEN to check Forest Fights? Yes.", 63, 12},
      {"news threshold", Keys().Text("9-7").Key(kEnterKey), 14,
       "     {2}[{A}9{2}] {F}Min. # of Violation's For STATWARDEN To Write LOGNOW.TXT? {F/1}     ",
       68, "     {2}[{A}9{2}] {F}Min. # of Violation's For STATWARDEN To Write LOGNOW.TXT? -7", 74,
       14},
      // While it is edited a news line shows its colour codes as typed. Its
      // closing blanks reach column 80, so the cursor wraps to the next row.
      {"first news line", Keys().Key('a').Key(kEnterKey), 18,
       "     {2}[{A}A{2}] {2/1}" + std::string(kNews1) + std::string(16, ' '), 64,
       "     {2}[{A}A{2}]" + std::string(33, ' ') + "`2-`0=`2-`0=`2-`0=`2-", 1, 19},
      {"second news line", Keys().Key('B').Key(kEnterKey), 19,
       "     {2}[{A}B{2}] {2/1}" + std::string(kNews2) + " ", 79,
       "     {2}[{A}B{2}] " + std::string(kNews2), 1, 20},
      {"third news line", Keys().Key('C').Text("x").Key(kEnterKey), 20,
       "     {2}[{A}C{2}] {2/1}" + std::string(70, ' '), 10, "     {2}[{A}C{2}] x", 1, 21},
  };
  for (const Case& c : cases) {
    Keys k;
    k.Key('1');
    size_t field = k.next();
    k.codes.insert(k.codes.end(), c.keys.codes.begin(), c.keys.codes.end());
    Session s;
    EXPECT_EQ(s.Run(k), 255) << c.name;  // the keys end on the screen
    const Shot& bar = s.AtKey(field + 1);
    EXPECT_EQ(Row(bar.screen, c.row), c.bar) << c.name;
    EXPECT_EQ(bar.x, c.bar_x) << c.name;
    EXPECT_EQ(bar.y, c.row) << c.name;
    const Shot& after = s.AfterKey(k.next() - 1);
    EXPECT_EQ(Row(after.screen, c.row), c.after) << c.name;
    EXPECT_EQ(after.x, c.after_x) << c.name;
    EXPECT_EQ(after.y, c.after_y) << c.name;
    // The other rows are as the screen drew them.
    for (int y = 1; y <= kScreenHeight; ++y) {
      if (y == c.row) continue;
      EXPECT_EQ(Row(after.screen, y), Row(bar.screen, y)) << c.name << " row " << y;
    }
  }
}

TEST(GeneralScreen, WhatTheFieldsKeep) {
  struct Case {
    const char* name;
    Keys keys;
    int offset;  // of the counted string
    std::string stored;
  } cases[] = {
      {"erased game directory keeps its value", Keys().Key('1').Key(kBackspaceKey, 9).Key(kEnterKey),
       0, "C:\\LORD\\"},
      {"blanks as game directory are stored empty, then saved as \\",
       Keys().Key('1').Key(kBackspaceKey, 8).Text("  ").Key(kEnterKey), 0, "\\"},
      {"erased news line is emptied", Keys().Key('B').Key(kBackspaceKey, 80).Key(kEnterKey), 1034,
       ""},
      {"log path of blanks", Keys().Key('L').Text("   ").Key(kEnterKey), 256, ""},
  };
  for (const Case& c : cases) {
    Keys k;
    k.Key('1');
    k.codes.insert(k.codes.end(), c.keys.codes.begin(), c.keys.codes.end());
    k.Text("qq");
    Session s;
    EXPECT_EQ(s.Run(k), 0) << c.name;
    std::string file = s.File();
    EXPECT_EQ(file.substr(c.offset + 1, static_cast<uint8_t>(file[c.offset])), c.stored) << c.name;
  }
}

TEST(GeneralScreen, YesNoKeys) {
  struct Case {
    int key;
    int hit_points, defense;  // the flags saved after key 2 and key 3
  } cases[] = {
      {'Y', 1, 1}, {'y', 1, 1}, {'N', 0, 0}, {'n', 0, 0}, {kEnterKey, 1, 0}, {'j', 1, 0},
  };
  for (const Case& c : cases) {
    Session s;
    EXPECT_EQ(s.Run(Keys().Key('1').Key('2').Key(c.key).Key('3').Key(c.key).Text("qq")), 0);
    EXPECT_EQ(s.File()[768], c.hit_points) << c.key;
    EXPECT_EQ(s.File()[770], c.defense) << c.key;
    EXPECT_EQ(s.File()[769], 0) << c.key;
  }
}

TEST(GeneralScreen, NewsThresholdAsTyped) {
  struct Case {
    const char* entry;
    int16_t saved;
    const char* shown;
  } cases[] = {
      // Text that is no number keeps the -1 of a new file.
      {"", -1, "-1"},      {"abc", -1, "-1"},      {"5 ", -1, "-1"},
      {"0", 0, "0"},       {"$10", 16, "16"},      {"70000", -1, "-1"},
      {"32768", -1, "-1"}, {"$FFFF", -1, "-1"},    {"-32768", -32768, "-32768"},
      {"-1", -1, "-1"},    {"-300", -300, "-300"}, {"32767", 32767, "32767"},
  };
  for (const Case& c : cases) {
    Keys k;
    k.Key('1').Key('9').Text(c.entry).Key(kEnterKey);
    size_t shown = k.next();
    k.Text("qq");
    Session s;
    EXPECT_EQ(s.Run(k), 0) << c.entry;
    std::string file = s.File();
    EXPECT_EQ(static_cast<int16_t>(static_cast<uint8_t>(file[776]) | static_cast<uint8_t>(file[777]) << 8),
              c.saved)
        << c.entry;
    EXPECT_EQ(Row(s.AtKey(shown).screen, 14),
              std::string("     {2}[{A}9{2}] {F}Min. # of Violation's For STATWARDEN To Write "
                          "LOGNOW.TXT? {2}") + c.shown)
        << c.entry;
  }
}

}  // namespace
}  // namespace warden
