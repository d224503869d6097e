/*
 * Checks the warnings from the template's text to the bytes in the player's mail. The macro test
 * calls ExpandWarningText directly; the others write settings, a template and players into an
 * Installation, do a whole run and compare MAILn.DAT, where n is the player's place in the file
 * counted from 0. The expected mails show limits of 50 hit points and 5 kids at level 1, so 300
 * and 6 each draw a warning.
 */
#include "checker/warning_mail.h"

#include <gtest/gtest.h>

#include "tests/installation.h"

namespace warden {
namespace {

TEST(ExpandWarningText, Macros) {
  WarningValues v;
  v.level = 7;
  v.current[kHitPoints] = 205;
  v.current[kStrength] = 40;
  v.current[kDefense] = 10;
  v.current[kCharm] = 1;
  v.current[kForestFights] = 15;
  v.current[kUserFights] = 3;
  v.previous[kHitPoints] = 300;
  v.previous[kStrength] = 900;
  // Unknown macros stay as written. In "||V" the first bar stands alone and the second starts |V,
  // which gives "|v1.5" (the version text has its own "v"). In "|O|CH" the bar after the O is
  // taken as the statistic's letter, so the |CH behind it is not expanded to 205. Values never set
  // print as 0, as |od and |ck show.
  struct {
    const char* text;
    const char* expanded;
  } cases[] = {
      {"Your hit points were |OH and are now |CH.", "Your hit points were 300 and are now 205."},
      {"|v and |V", "v1.5 and v1.5"},
      {"level |l/|L", "level 7/7"},
      {"|Q", "|Q"},
      {"|OZ |CZ", "|OZ |CZ"},
      {"||V", "|v1.5"},
      {"end|", "end|"},
      {"end|O", "end|O"},
      {"end|c", "end|c"},
      {"|os |Cs |od", "900 40 0"},
      {"|ck|cf|cu|cd|cc", "0153101"},
      {"|O|CH", "|O|CH"},
      {"a|||b", "a|||b"},
  };
  for (const auto& c : cases) EXPECT_EQ(ExpandWarningText(c.text, v), c.expanded) << c.text;
}

// Runs one level 1 player against a given template and returns that player's mail. Only hit points
// and kids can be raised here: for another statistic the player stays within the limits and no
// warning is due.
class TemplateTest : public ::testing::Test {
 protected:
  // Runs a player whose statistic is over its maximum against a template.
  std::string MailFor(const std::string& warning, Statistic statistic = kHitPoints) {
    for (int s = 0; s < kStatisticCount; ++s) in.settings.CheckFlag(static_cast<Statistic>(s)) = 1;
    in.WriteSettings();
    in.WriteTemplate(warning);
    TestPlayer p;
    p.name = "Cheat";
    if (statistic == kHitPoints) p.hit_points_max = 300;
    if (statistic == kKids) p.kids = 6;
    in.WritePlayers({p});
    EXPECT_EQ(in.Run(), 0) << in.Lines();
    return ReadFile(in.game() + "MAIL0.DAT");
  }
  Installation in;
};

// The two leading empty lines have no owner and are dropped. The one after "first" belongs to
// selector 1 and is mailed; the one after "3strength" belongs to 3 and is not.
TEST_F(TemplateTest, EmptyLinesBelongToTheLineAbove) {
  EXPECT_EQ(MailFor("\r\n\r\n1first\r\n\r\n3strength\r\n\r\n1second\r\n"), "first\r\n\r\nsecond\r\n");
}

// A line of the digit alone still counts as a line, so the mail gets an empty line rather than
// nothing.
TEST_F(TemplateTest, SelectorAloneGivesAnEmptyLine) { EXPECT_EQ(MailFor("1\r\n5kids\r\n"), "\r\n"); }

// The digit is one of the 255, which leaves 254 of the 299 x's. The rest of the long line is
// skipped, not read as a line of its own.
TEST_F(TemplateTest, OnlyThe255FirstCharactersOfALineCount) {
  EXPECT_EQ(MailFor("1" + std::string(299, 'x') + "\r\n1next\r\n"), std::string(254, 'x') + "\r\nnext\r\n");
}

// The line "b" is owned by the character b, which is no statistic's selector, so it goes to
// nobody.
TEST_F(TemplateTest, LineFeedsAloneEndLines) {
  EXPECT_EQ(MailFor("1a\nb\n1c\r\n2d\r\n"), "a\r\nc\r\n");
}

// A template saved by a Linux editor (LF) sends the mail of its DOS twin.
TEST(TemplateLineEnds, LfTemplateSendsWhatItsCrLfTwinSends) {
  // The first empty line belongs to ";" and is never sent. The one after the kids line belongs to
  // 5, so Ann's mail ends with a blank line.
  const std::vector<std::string> lines = {"; comment",
                                          "",
                                          "1hit points |OH to |CH",
                                          "",
                                          "1second hp line",
                                          "3strength |OS",
                                          "5kids |OK at level |L",
                                          "",
                                          "7fights",
                                          "2unsent defense line"};
  // Each call has an installation of its own, so no mail is left over from the line end tried
  // before. Both players break two limits, which also shows that a second warning is appended to
  // the first in the same mail file.
  auto mails = [&](const std::string& line_end) {
    Installation in;
    for (int s = 0; s < kStatisticCount; ++s) in.settings.CheckFlag(static_cast<Statistic>(s)) = 1;
    in.WriteSettings();
    std::string text;
    for (const std::string& l : lines) text += l + line_end;
    in.WriteTemplate(text);
    TestPlayer a, b;
    a.name = "Ann";
    a.hit_points_max = 300;
    a.kids = 9;
    b.name = "Bob";
    b.strength = 500;
    b.user_fights = 50;
    in.WritePlayers({a, b});
    EXPECT_EQ(in.Run(), 0) << in.Lines();
    return ReadFile(in.game() + "MAIL0.DAT") + "|" + ReadFile(in.game() + "MAIL1.DAT");
  };
  std::string dos = mails("\r\n");
  EXPECT_EQ(dos,
            "hit points 300 to 50\r\n\r\nsecond hp line\r\nkids 9 at level 1\r\n\r\n|"
            "strength 500\r\nfights\r\n");
  EXPECT_EQ(mails("\n"), dos);
  EXPECT_EQ(mails("\r"), dos);
}

// The text before the Ctrl-Z still counts as a line although no line end precedes it; what follows
// is not read.
TEST_F(TemplateTest, CtrlZEndsTheTemplate) { EXPECT_EQ(MailFor("1one\r\n1two\x1A\r\n1three\r\n"), "one\r\ntwo\r\n"); }

// A template a Linux editor saved in UTF-8 reaches the mail in CP437: "é"
// as 0x82, "€" (which CP437 lacks) as "?", told once on standard error
// with its line. Any other template goes byte for byte, decided for the
// whole template: a CP437 one whose first line happens to be well-formed
// UTF-8 keeps every byte.
TEST(Utf8Template, IsMailedInCp437AndAnyOtherByteForByte) {
  const std::string kUtf8 = "1Caf\xC3\xA9 \xE2\x82\xAC|CH\r\n2defense\r\n1\xC3\xA9t\xC3\xA9\r\n";
  struct Case {
    const char* what;
    std::string warning, mail;
    bool told;  // the line on standard error
  } cases[] = {
      {"UTF-8", kUtf8, "Caf\x82 ?50\r\n\x82t\x82\r\n", true},
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + kUtf8, "Caf\x82 ?50\r\n\x82t\x82\r\n",
       true},
      {"UTF-8 without a character CP437 lacks", "1caf\xC3\xA9\r\n", "caf\x82\r\n", false},
      {"CP437", "1caf\x82 \xAB\r\n", "caf\x82 \xAB\r\n", false},
      {"CP437 whose first line is well-formed UTF-8", "1\xC3\xA9\r\n1\x82\r\n",
       "\xC3\xA9\r\n\x82\r\n", false},
      {"ASCII", "1plain |CH\r\n", "plain 50\r\n", false},
      // An overlong form and a surrogate are no UTF-8.
      {"overlong", "1\xC0\xAF \xC3\xA9\r\n", "\xC0\xAF \xC3\xA9\r\n", false},
      {"surrogate", "1\xED\xA0\x80 \xC3\xA9\r\n", "\xED\xA0\x80 \xC3\xA9\r\n", false},
  };
  for (const Case& c : cases) {
    Installation in;
    in.settings.CheckFlag(kHitPoints) = 1;
    in.WriteSettings();
    in.WriteTemplate(c.warning);
    // Two players over the same limit need two warnings from one template, so a note repeated for
    // each warning would show on standard error.
    TestPlayer first, second;
    first.name = "Cheat";
    second.name = "Again";
    first.hit_points_max = second.hit_points_max = 300;
    in.WritePlayers({first, second});
    EXPECT_EQ(in.Run(), 0) << c.what << "\n" << in.Lines();
    EXPECT_EQ(ReadFile(in.game() + "MAIL0.DAT"), c.mail) << c.what;
    EXPECT_EQ(ReadFile(in.game() + "MAIL1.DAT"), c.mail) << c.what;
    // Once for the run, however many warnings use the template; the path
    // as the host spells it.
    const std::string told =
        "WARNMSG.DAT is read as UTF-8 and mailed in CP437: \"\xE2\x82\xAC\" (U+20AC, line 1) has "
        "no CP437 form and is mailed as \"?\"\n";
    const std::string& errors = in.Errors();
    if (!c.told) {
      EXPECT_EQ(errors, "") << c.what;
      continue;
    }
    // The three checks pin the start, a single line (the first line feed is the last byte) and the
    // end. The path in between depends on the host and is not compared. The size is asserted first
    // because the subtraction below would wrap around on a shorter text.
    EXPECT_EQ(errors.rfind("statwrd: ", 0), 0u) << errors;
    EXPECT_EQ(errors.find('\n'), errors.size() - 1) << errors;
    ASSERT_GE(errors.size(), told.size()) << errors;
    EXPECT_EQ(errors.substr(errors.size() - told.size()), told) << c.what;
  }
}

// The mail file is opened before the template's lines are picked, so it is created even when no
// line carries the digit 5. Its existence is checked apart from its empty content.
TEST_F(TemplateTest, AStatisticWithoutLinesStillCreatesTheMailFile) {
  EXPECT_EQ(MailFor("1hp\r\n3str\r\n", kKids), "");
  EXPECT_TRUE(Exists(in.game() + "MAIL0.DAT"));
}

// The run fills each current-value macro from its own field of the record.
TEST_F(TemplateTest, CurrentValuesComeFromTheLoweredRecord) {
  // Only hit points are checked, so the other fields reach the mail unlowered even where they are
  // over a limit. All nine values differ, so a macro that read the wrong field would show.
  in.settings.CheckFlag(kHitPoints) = 1;
  in.WriteSettings();
  in.WriteTemplate("1|CH |CD |CS |CC |CK |CF |CU |L |OH\r\n");
  TestPlayer p;
  p.name = "Cheat";
  p.hit_points_max = 300;
  p.defense = 11;
  p.strength = 12;
  p.charm = 2;
  p.kids = 4;
  p.forest_fights = 16;
  p.user_fights = 5;
  in.WritePlayers({p});
  ASSERT_EQ(in.Run(), 0) << in.Lines();
  EXPECT_EQ(ReadFile(in.game() + "MAIL0.DAT"), "50 11 12 2 4 16 5 1 300\r\n");
}

// Previous values belong to the run, not to the player. Player 0 is warned before any strength was
// recorded and reads 0; player 2 reads the 900 left by player 1, though their own strength was
// never that high.
TEST_F(TemplateTest, PreviousValuesCarryOverFromEarlierPlayers) {
  for (int s = 0; s < kStatisticCount; ++s) in.settings.CheckFlag(static_cast<Statistic>(s)) = 1;
  in.WriteSettings();
  in.WriteTemplate("1hp |OH str |OS\r\n");
  TestPlayer first, second;
  first.name = "First";
  first.strength = 900;
  second.name = "Second";
  second.hit_points_max = 60;
  in.WritePlayers({second, first, second});
  ASSERT_EQ(in.Run(), 0);
  EXPECT_EQ(ReadFile(in.game() + "MAIL0.DAT"), "hp 60 str 0\r\n");
  EXPECT_EQ(ReadFile(in.game() + "MAIL2.DAT"), "hp 60 str 900\r\n");
}

// The sample that the install steps copy: a DOS text file (as git must
// keep it) with a warning for every statistic.
TEST(SampleTemplate, IsADosTextFileThatWarnsOfEveryStatistic) {
  std::string sample = ReadFile(std::string(WARDEN_SOURCE_DIR) + "/share/WARNMSG.DAT");
  ASSERT_FALSE(sample.empty());
  EXPECT_EQ(sample.substr(sample.size() - 2), "\r\n");
  // Bytes outside printable ASCII are refused, so the sample mails the same whether it is read as
  // UTF-8 or as CP437.
  for (size_t i = 0; i < sample.size(); ++i) {
    unsigned char c = sample[i];
    if (c == '\r') EXPECT_EQ(sample[i + 1], '\n') << "a CR alone at " << i;
    else if (c == '\n') EXPECT_EQ(sample[i - 1], '\r') << "an LF alone at " << i;
    else EXPECT_TRUE(c >= 32 && c < 127) << "byte " << int(c) << " at " << i;
  }

  Installation in;
  for (int s = 0; s < kStatisticCount; ++s) in.settings.CheckFlag(static_cast<Statistic>(s)) = 1;
  in.WriteSettings();
  in.WriteTemplate(sample);
  TestPlayer p;
  p.name = "Cheat";
  p.hit_points_max = p.hit_points = 900;
  p.strength = p.defense = 900;
  p.charm = p.kids = p.forest_fights = p.user_fights = 90;
  in.WritePlayers({p});
  ASSERT_EQ(in.Run(), 0) << in.Lines();
  // The warnings follow the order in which the run checks the statistics, with strength before
  // defense, although their digits are 3 and 2. A backtick code is two characters long: "`0900" is
  // the code `0 and then 900, and "`05" is `0 and then 5.
  EXPECT_EQ(
      ReadFile(in.game() + "MAIL0.DAT"),
      "`4STATWARDEN`2: your maximum hit points were `0900`2; the most at level 1 is `050`2.\r\n"
      "`2Play fair and you keep what you earn.\r\n"
      "`4STATWARDEN`2: your strength was lowered from `0900`2 to `0100`2.\r\n"
      "`4STATWARDEN`2: your defense was lowered from `0900`2 to `0100`2.\r\n"
      "`4STATWARDEN`2: your charm was lowered from `090`2 to `030`2.\r\n"
      "`4STATWARDEN`2: you had `090`2 kids; `05`2 is the most at level 1.\r\n"
      "`4STATWARDEN`2: your forest fights were cut from `090`2 to `030`2.\r\n"
      "`4STATWARDEN`2: your player fights were cut from `090`2 to `010`2.\r\n");
}

}  // namespace
}  // namespace warden
