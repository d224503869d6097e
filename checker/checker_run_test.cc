// The checker end to end: a scratch installation, the run in-process on the
// in-memory console, and every file it touched compared byte for byte.
#include "checker/checker_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "tests/installation.h"

namespace warden {
namespace {

// Top and bottom frame of the table: a corner, 77 bars and a corner, 79 cells in all. The screen
// is 80 wide, so a screen row holding it ends in one blank. The same bytes frame the blocks in the
// log.
const std::string kTop = "\xDA" + std::string(77, '\xC4') + "\xBF";
const std::string kBottom = "\xC0" + std::string(77, '\xC4') + "\xD9";

// Every line gets its CR LF, the last one too, so an empty string at the end of the list stands
// for a blank line at the end of the file, as in the mail to player 8.
std::string Crlf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  return text;
}

// A leading digit opens the section of one statistic, and the lines after it belong to that
// section until the next digit. So the blank second line goes out with the hit points text.
// Section 5 stands before 4 on purpose: a section has to be found by its digit and not by its
// place. In the codes, O takes the value before the lowering and C the one after it.
const char kTemplate[] =
    "1Your hit points were |OH and are now |CH.\r\n"
    "\r\n"
    "3Strength |OS to |CS at level |L.\r\n"
    "5Kids: |OK->|CK |V\r\n"
    "4Charm |CC (hp |CH)\r\n"
    "7Fights |OU\r\n"
    "; a comment line, never sent\r\n";

// Each record is one case of the walk. Its place in the vector is its player number, which the
// rows show and the mail file names carry, so a record put in the middle shifts the expectations
// of all those after it. Seven lowerings are expected: three for Bob and one each for Alice, x,
// Zero and Big.
std::vector<TestPlayer> MainPlayers() {
  std::vector<TestPlayer> p(9);
  p[0].name = "Bob";
  p[0].hit_points_max = 300;
  p[0].hit_points = 290;
  p[0].strength = 150;
  p[0].kids = 9;
  p[1].name = "Alice";
  p[1].level = 2;
  p[1].defense = 200;  // equal to the maximum: allowed
  p[1].charm = 61;
  // Gives no row: of Alice's values only the charm, 61 against 60, is over its maximum.
  p[1].forest_fights = 30;
  // A record named with a capital X is passed over without a row, even at 999 hit points, while
  // the lower-case x after it is checked like any player. Other tests use the name to fill a file
  // with records that show nothing.
  p[2].name = "X";
  p[2].hit_points_max = 999;
  p[3].name = "x";
  p[3].user_fights = 11;
  // The colour codes are no part of the name when it is compared or shown: this one matches the
  // exempt entry "sir exempt" and its row reads "Sir Exempt".
  p[4].name = "`2Sir `0Exempt";
  p[4].level = 3;
  p[4].hit_points_max = 999;
  p[5].name = "Online";
  // The second name is compared with the exempt entries as well. Two entries match it, and each
  // gives a row of its own after the ON_NOW row, so this player has three rows and no lowering.
  p[5].second_name = "twice";
  p[5].hit_points_max = 999;
  p[5].on_now = 1;
  p[6].name = "Neg";
  p[6].level = 12;
  // Values are signed. Read as unsigned, -20000 would be 45536 and far over the maximum; as it is,
  // the record gives no row.
  p[6].hit_points_max = -20000;
  p[7].name = "Zero";
  // Level 0 is still checked: strength 150 comes down to 100, the same maximum Bob has at level 1.
  p[7].level = 0;
  p[7].strength = 150;
  p[8].name = "Big";
  p[8].level = 13;
  p[8].hit_points_max = 3000;
  return p;
}

class CheckerTest : public ::testing::Test {
 protected:
  // Builds the installation the tests start from. A run loads its settings from the disk, so a
  // test that changes in.settings has to call WriteSettings again before in.Run(), or the run goes
  // by the ones written here.
  void SetUp() override {
    for (int s = 0; s < kStatisticCount; ++s) in.settings.CheckFlag(static_cast<Statistic>(s)) = 1;
    in.settings.SetLogPath(in.logs());
    in.settings.LogEnabled() = 1;
    in.settings.SetNewsThreshold(0);
    // Differs from the player's name in case and in trailing spaces, neither of which may keep it
    // from matching.
    in.settings.SetExemptPlayer(0, "sir exempt   ");
    in.settings.SetExemptPlayer(1, "TWICE");
    in.settings.SetExemptPlayer(2, "Twice");
    in.WriteSettings();
    in.WriteTemplate(kTemplate);
    in.WritePlayers(MainPlayers());
  }
  Installation in;
};

TEST_F(CheckerTest, MainRunWritesEveryFileExactly) {
  // Taken before the run, because the run saves the settings at its end and would leave nothing to
  // compare with.
  std::string settings_before = in.SettingsBytes();
  ASSERT_EQ(in.Run(), 0) << in.Lines();

  // Pins the order of the rows: by player, then by statistic within a player, with the marks of a
  // player left alone in the place of his lowerings. The last empty line is the one the run writes
  // after the total.
  EXPECT_EQ(in.Lines(),
            "STATWARDEN v1.5 [01/13/96]  \n" + kTop + "\n" +
                Box("| PLAYER #|             PLAYERS NAME |  LEVEL  | BEFORE       | AFTER         |\n") +
                kBottom + "\n" +
                Box(" |PN#:   0|NAME:                  Bob|LEVEL:  1|MAX_HIT:   300|ALLOWED:    50|\n"
                    " |PN#:   0|NAME:                  Bob|LEVEL:  1|MAX_STR:   150|ALLOWED:   100|\n"
                    " |PN#:   0|NAME:                  Bob|LEVEL:  1|MAX_KDS:     9|ALLOWED:     5|\n"
                    " |PN#:   1|NAME:                Alice|LEVEL:  2|MAX_CHR:    61|ALLOWED:    60|\n"
                    " |PN#:   3|NAME:                    x|LEVEL:  1|MAX_UFS:    11|ALLOWED:    10|\n"
                    " |PN#:   4|NAME:           Sir Exempt|LEVEL:  3|  -*-       EXEMPT      -*-  |\n"
                    " |PN#:   5|NAME:               Online|LEVEL:  1|   -*-       ON_NOW      -*- |\n"
                    " |PN#:   5|NAME:               Online|LEVEL:  1|  -*-       EXEMPT      -*-  |\n"
                    " |PN#:   5|NAME:               Online|LEVEL:  1|  -*-       EXEMPT      -*-  |\n"
                    " |PN#:   7|NAME:                 Zero|LEVEL:  0|MAX_STR:   150|ALLOWED:   100|\n"
                    " |PN#:   8|NAME:                  Big|LEVEL: 13|MAX_HIT:  3000|ALLOWED:  2500|\n") +
                kTop + "\n" + Box("| Total Violations:   7") + std::string(55, ' ') + "\xB3\n" + kBottom +
                "\n\n");

  // Only the lowered statistics change; every other byte stays.
  std::vector<TestPlayer> after = MainPlayers();
  // Lowering the hit points writes both fields: Bob's maximum of 300 and his current 290 become
  // 50.
  after[0].hit_points_max = after[0].hit_points = 50;
  after[0].strength = 100;
  after[0].kids = 5;
  after[1].charm = 60;
  after[3].user_fights = 10;
  after[7].strength = 100;
  after[8].hit_points_max = after[8].hit_points = 2500;
  std::string expected_players;
  for (const TestPlayer& p : after) expected_players += PlayerBytes(p);
  EXPECT_EQ(ReadFile(in.game() + "PLAYER.DAT"), expected_players);

  // The warnings are sent one statistic at a time, so this file is built up by three appends. The
  // blank line is the end of the hit points section, not a separator between warnings.
  EXPECT_EQ(ReadFile(in.game() + "MAIL0.DAT"),
            Crlf({"Your hit points were 300 and are now 50.", "", "Strength 150 to 100 at level 1.",
                  "Kids: 9->5 v1.5"}));
  // The code for the new hit points works in a warning about another statistic too: it gives the
  // value the record holds at that moment, here an untouched 20.
  EXPECT_EQ(ReadFile(in.game() + "MAIL1.DAT"), Crlf({"Charm 60 (hp 20)"}));
  // The template's comment line lies within section 7 and must not reach the mail.
  EXPECT_EQ(ReadFile(in.game() + "MAIL3.DAT"), Crlf({"Fights 11"}));
  EXPECT_EQ(ReadFile(in.game() + "MAIL7.DAT"), Crlf({"Strength 150 to 100 at level 0."}));
  EXPECT_EQ(ReadFile(in.game() + "MAIL8.DAT"),
            Crlf({"Your hit points were 3000 and are now 2500.", ""}));
  // Players that are passed over, exempt, in the game or within their limits get no mail file at
  // all, not even an empty one.
  for (int i : {2, 4, 5, 6})
    EXPECT_FALSE(Exists(in.game() + "MAIL" + std::to_string(i) + ".DAT")) << i;

  // The log has the rows of the console with one difference: the ON_NOW mark is one cell further
  // left here. The two texts are therefore spelled out separately, and neither can be derived from
  // the other.
  EXPECT_EQ(ReadFile(in.logs() + "STATWRD.LOG"),
            Crlf({kTop, Box("| LOG CREATED:   Tuesday, 12/22/2026 AT: 14:05:09") + std::string(29, ' ') + "\xB3",
                  kBottom, kTop,
                  Box("| PLAYER #|             PLAYERS NAME |  LEVEL  | BEFORE       | AFTER         |"),
                  kBottom,
                  Box(" |PN#:   0|NAME:                  Bob|LEVEL:  1|MAX_HIT:   300|ALLOWED:    50|"),
                  Box(" |PN#:   0|NAME:                  Bob|LEVEL:  1|MAX_STR:   150|ALLOWED:   100|"),
                  Box(" |PN#:   0|NAME:                  Bob|LEVEL:  1|MAX_KDS:     9|ALLOWED:     5|"),
                  Box(" |PN#:   1|NAME:                Alice|LEVEL:  2|MAX_CHR:    61|ALLOWED:    60|"),
                  Box(" |PN#:   3|NAME:                    x|LEVEL:  1|MAX_UFS:    11|ALLOWED:    10|"),
                  Box(" |PN#:   4|NAME:           Sir Exempt|LEVEL:  3|  -*-       EXEMPT      -*-  |"),
                  Box(" |PN#:   5|NAME:               Online|LEVEL:  1|  -*-       ON_NOW      -*-  |"),
                  Box(" |PN#:   5|NAME:               Online|LEVEL:  1|  -*-       EXEMPT      -*-  |"),
                  Box(" |PN#:   5|NAME:               Online|LEVEL:  1|  -*-       EXEMPT      -*-  |"),
                  Box(" |PN#:   7|NAME:                 Zero|LEVEL:  0|MAX_STR:   150|ALLOWED:   100|"),
                  Box(" |PN#:   8|NAME:                  Big|LEVEL: 13|MAX_HIT:  3000|ALLOWED:  2500|"),
                  kTop, Box("| Total Violations:   7") + std::string(55, ' ') + "\xB3", kBottom}));

  EXPECT_EQ(ReadFile(in.game() + "LOGNOW.TXT"),
            Crlf({std::string(32, ' ') + "`2-`0=`2-`0=`2-`0=`2- ",
                  "`%Police working for `0STATWARDEN `%were seen in town making arrests!"}));

  // The save at the end may change only the date of the run, kept as year, month and day in three
  // little-endian 16-bit words. Any other byte that differs fails the comparison.
  std::string settings_after = settings_before;
  PutLe16(settings_after, 4790, 2026);
  PutLe16(settings_after, 4792, 12);
  PutLe16(settings_after, 4794, 22);
  EXPECT_EQ(ReadFile(in.prog() + "STATWRD.DAT"), settings_after);

  // Every lock was released.
  for (const char* lock : {"game/PLAYER.DAX", "prog/STATWRD.DAX", "prog/WARNMSG.DAX", "logs/STATWRD.LOX",
                           "game/LOGNOW.TXX", "game/MAIL0.DAX"})
    EXPECT_FALSE(Exists(in.root() + lock)) << lock;
}

// The colours of a screen row as one character per cell: the hexadecimal
// digit of the text colour.
std::string RowColours(const Screen& s, int y, int width = 80) {
  std::string colours;
  // Columns count from 1. The colour indexes a string of 16 digits, so it has to lie between 0 and
  // 15.
  for (int x = 1; x <= width; ++x) colours += "0123456789ABCDEF"[s.at(x, y).fg()];
  return colours;
}

TEST_F(CheckerTest, TableCellsAndColours) {
  // Alice and Online become players 0 and 1. Screen row 1 is the banner, 2 to 4 the heading, 5
  // Alice's row, 6 to 8 Online's three marks and 9 to 11 the total.
  in.WritePlayers({MainPlayers()[1], MainPlayers()[5]});
  ASSERT_EQ(in.Run(), 0);
  const Screen& s = in.console().screen();
  EXPECT_EQ(s.RowBytes(1), "STATWARDEN v1.5 [01/13/96]  " + std::string(52, ' '));
  EXPECT_EQ(RowColours(s, 1, 28), "AAAAAAAAAAA88888888888888888");
  EXPECT_EQ(s.RowBytes(2), kTop + " ");
  EXPECT_EQ(RowColours(s, 2, 79), std::string(79, '8'));
  EXPECT_EQ(s.RowBytes(3).substr(0, 79),
            Box("| PLAYER #|             PLAYERS NAME |  LEVEL  | BEFORE       | AFTER         |"));
  EXPECT_EQ(RowColours(s, 3, 79), "88FFFFFFFF8" + std::string(26, 'F') + "8" + std::string(9, 'F') + "8" +
                                      std::string(14, 'F') + "8" + std::string(14, 'F') + "88");
  // A statistic row in light grey; the marks of players left alone in dark grey.
  EXPECT_EQ(s.RowBytes(5).substr(0, 78),
            Box(" |PN#:   0|NAME:                Alice|LEVEL:  2|MAX_CHR:    61|ALLOWED:    60|"));
  EXPECT_EQ(RowColours(s, 5, 78), std::string(78, '7'));
  EXPECT_EQ(RowColours(s, 6, 78), std::string(78, '8'));
  EXPECT_EQ(RowColours(s, 7, 78), std::string(78, '8'));
  EXPECT_EQ(RowColours(s, 8, 78), std::string(78, '8'));
  // The count and the blanks after it keep the light green of its code.
  EXPECT_EQ(s.RowBytes(10).substr(0, 23), Box("| Total Violations:   1"));
  // Two cells of frame, 18 of label, then 58 in light green: the count padded to 3 and the 55
  // blanks after it.
  EXPECT_EQ(RowColours(s, 10, 79), "88" + std::string(18, 'F') + std::string(58, 'A') + "8");
  // The run must hand the console back in light grey, whatever it drew last.
  EXPECT_EQ(in.console().TextColor(), 7);
}

TEST_F(CheckerTest, EmptyPlayerFileShowsZero) {
  in.WritePlayers({});
  ASSERT_EQ(in.Run(), 0);
  std::vector<std::string> lines = in.console().lines();
  // The banner, three lines of heading, three of total and the empty last line; with no records,
  // the total's frame follows the heading at once.
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[4], kTop);
  EXPECT_EQ(lines[5], Box("| Total Violations:   0") + std::string(55, ' ') + "\xB3");
}

TEST_F(CheckerTest, FlagsOtherThanOneSkipAStatistic) {
  // Only the value 1 turns a check on. With 2 and 0 here, Bob's hit points and strength stay as
  // they are and his kids give the only row.
  in.settings.CheckFlag(kHitPoints) = 2;
  in.settings.CheckFlag(kStrength) = 0;
  in.WriteSettings();
  in.WritePlayers({MainPlayers()[0]});
  ASSERT_EQ(in.Run(), 0);
  EXPECT_EQ(in.console().lines()[4], Box(" |PN#:   0|NAME:                  Bob|LEVEL:  1|MAX_KDS:     9|ALLOWED:     5|"));
  EXPECT_EQ(in.console().lines()[6], Box("| Total Violations:   1") + std::string(55, ' ') + "\xB3");
}

TEST_F(CheckerTest, BlankExemptEntriesExemptNobody) {
  // Replaces all that SetUp chose, the game directory included, which is why that is set again.
  // Most exempt entries are now unused and entry 3 is only spaces; none of them may match a player
  // whose two names are empty.
  in.settings = NewSettings(in.prog());
  in.settings.SetGameDir(in.game());
  in.settings.SetExemptPlayer(3, "   ");
  in.WriteSettings();
  TestPlayer nameless;  // empty name and second name
  nameless.name = "";
  nameless.hit_points_max = 60;
  // Beside a player whose record keeps the layout: one record in two that
  // breaks it is not yet a foreign file.
  in.WritePlayers({nameless, TestPlayer()});
  ASSERT_EQ(in.Run(), 0);
  EXPECT_EQ(in.console().lines()[4], Box(" |PN#:   0|NAME:                     |LEVEL:  1|MAX_HIT:    60|ALLOWED:    50|"));
}

TEST_F(CheckerTest, ControlBytesInANameAreGlyphsOnScreenAndQuestionMarksInTheLog) {
  TestPlayer odd;
  // CR, LF, Ctrl-Z and an escape sequence that would clear a terminal. Each byte has to take one
  // cell on the screen, and the four control bytes become four question marks in the log.
  odd.name = std::string("a\r\nb\x1A\x1B[2J", 9);
  odd.hit_points_max = 60;
  in.WritePlayers({odd, TestPlayer()});  // one in two breaks the layout: not foreign
  ASSERT_EQ(in.Run(), 0);
  const Screen& s = in.console().screen();
  EXPECT_EQ(s.RowBytes(5).substr(0, 47), Box(" |PN#:   0|NAME:            a\r\nb\x1A\x1B[2J|LEVEL:  1"));
  std::string log = ReadFile(in.logs() + "STATWRD.LOG");
  EXPECT_NE(log.find(Box(" |PN#:   0|NAME:            a??b??[2J|LEVEL:  1|MAX_HIT:    60|")), std::string::npos);
  // A Ctrl-Z in the log would mark the end of the text there, and the next append would cut off
  // what follows it.
  EXPECT_EQ(log.find('\x1A'), std::string::npos);
}

TEST_F(CheckerTest, WideFieldsWidenTheirRows) {
  TestPlayer p;
  p.name = "Deep";
  p.level = 5;
  p.charm = 200;
  // A negative maximum is taken as it is: charm 200 is over -12345 and is lowered to it. Number
  // and sign need one cell more than the column has, so the row grows instead of losing a digit.
  in.settings.SetLimit(5, kMaxCharm, -12345);
  in.WriteSettings();
  // A thousand records that show nothing bring the player number to four digits and leave the row
  // looked for as the first of the table.
  std::vector<TestPlayer> players(1000);
  for (auto& q : players) q.name = "X";
  players.push_back(p);
  in.WritePlayers(players);
  ASSERT_EQ(in.Run(), 0);
  EXPECT_EQ(in.console().lines()[4],
            Box(" |PN#: 1000|NAME:                 Deep|LEVEL:  5|MAX_CHR:   200|ALLOWED: -12345|"));
  EXPECT_EQ(ReadFile(in.game() + "MAIL1000.DAT"), Crlf({"Charm -12345 (hp 20)"}));
}

TEST_F(CheckerTest, MoreThan32767PlayersAreWalkedWhole) {
  in.settings.LogEnabled() = 0;
  in.settings.SetNewsThreshold(-1);
  in.WriteSettings();
  TestPlayer quiet;
  quiet.name = "X";
  std::string all;
  std::string one = PlayerBytes(quiet);
  // Puts the last player at number 32770, beyond the largest signed 16-bit value, so a counter of
  // that width would never reach him.
  for (int i = 0; i < 32770; ++i) all += one;
  TestPlayer last;
  last.name = "Last";
  last.hit_points_max = 51;
  all += PlayerBytes(last);
  WriteFile(in.game() + "PLAYER.DAT", all);
  ASSERT_EQ(in.Run(), 0);
  EXPECT_EQ(in.console().lines()[4].substr(0, 12), Box(" |PN#: 32770"));
  EXPECT_EQ(ReadFile(in.game() + "MAIL32770.DAT"),
            Crlf({"Your hit points were 51 and are now 50.", ""}));
}

TEST_F(CheckerTest, APartialRecordAtTheEndIsNotAPlayer) {
  TestPlayer p;
  p.name = "Whole";
  WriteFile(in.game() + "PLAYER.DAT", PlayerBytes(p) + std::string(100, '\x7F'));
  ASSERT_EQ(in.Run(), 0);
  // One whole record of 236 bytes and the 100 bytes after it: the tail is neither checked nor cut
  // off.
  EXPECT_EQ(ReadFile(in.game() + "PLAYER.DAT").size(), 336u);
  EXPECT_EQ(in.console().lines()[5], Box("| Total Violations:   0") + std::string(55, ' ') + "\xB3");
}

TEST_F(CheckerTest, MixedCaseNamesOnDiskAreTheGamesFiles) {
  // The only player is now number 0, so his warning belongs in MAIL0.DAT, which is on the disk as
  // mail0.DAT.
  in.WritePlayers({MainPlayers()[3]});
  // Written anew under the other spelling rather than renamed: Wine keeps
  // the old spelling through a rename that changes only the case.
  std::string players = ReadFile(in.game() + "PLAYER.DAT");
  ASSERT_EQ(remove((in.game() + "PLAYER.DAT").c_str()), 0);
  WriteFile(in.game() + "Player.Dat", players);
  WriteFile(in.game() + "mail0.DAT", "old mail\r\n");
  WriteFile(in.game() + "lognow.txt", "old news\r\n");
  ASSERT_EQ(in.Run(), 0) << in.Lines();
  EXPECT_EQ(ReadFile(in.game() + "mail0.DAT"), "old mail\r\nFights 11\r\n");
  // No second spelling was made (by name in the listing: on a system that
  // ignores case, a presence test would find the one file).
  std::vector<std::string> names = Entries(in.game());
  EXPECT_EQ(std::count(names.begin(), names.end(), "MAIL0.DAT"), 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), "PLAYER.DAT"), 0);
  EXPECT_EQ(ReadFile(in.game() + "lognow.txt").substr(0, 10), "old news\r\n");
  TestPlayer fixed = MainPlayers()[3];
  fixed.user_fights = 10;
  EXPECT_EQ(ReadFile(in.game() + "Player.Dat"), PlayerBytes(fixed));
}

TEST_F(CheckerTest, AppendsGoBeforeACtrlZ) {
  in.WritePlayers({MainPlayers()[3]});
  WriteFile(in.game() + "mail0.dat", "earlier\r\n\x1A");
  // Text counts up to the first Ctrl-Z. The second one and the junk behind it have to go, and the
  // news starts where the first stood.
  WriteFile(in.game() + "LOGNOW.TXT", std::string(300, 'n') + "\r\n\x1A\x1A junk");
  WriteFile(in.logs() + "STATWRD.LOG", "old\r\n\x1A");
  ASSERT_EQ(in.Run(), 0);
  EXPECT_EQ(ReadFile(in.game() + "mail0.dat"), "earlier\r\nFights 11\r\n");
  std::string news = ReadFile(in.game() + "LOGNOW.TXT");
  // The byte after the old text is the first of the blanks that open the news.
  EXPECT_EQ(news.substr(0, 303), std::string(300, 'n') + "\r\n ");
  std::string log = ReadFile(in.logs() + "STATWRD.LOG");
  EXPECT_EQ(log.substr(0, 5 + kTop.size()), "old\r\n" + kTop);
}

TEST_F(CheckerTest, TwoRunsLogTwoBlocks) {
  in.WritePlayers({});
  ASSERT_EQ(in.Run(), 0);
  std::string first = ReadFile(in.logs() + "STATWRD.LOG");
  in.NewPlatform();
  ASSERT_EQ(in.Run(), 0);
  // Holds to the byte because both runs see the same time on the clock; the second block is
  // appended and the first left alone.
  EXPECT_EQ(ReadFile(in.logs() + "STATWRD.LOG"), first + first);
}

TEST_F(CheckerTest, LogOffTouchesNoLog) {
  in.settings.LogEnabled() = 0;
  in.WriteSettings();
  ASSERT_EQ(in.Run(), 0);
  EXPECT_FALSE(Exists(in.logs() + "STATWRD.LOG"));
  // With the log off, even its lock file is not to be left behind.
  EXPECT_FALSE(Exists(in.logs() + "STATWRD.LOX"));
}

}  // namespace
}  // namespace warden
