// statwrd --json and --history, in-process on scratch installations; the
// JSON is read with python3's json module, a parser that is not ours.
#include "checker/run_report.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "host/cp437.h"
#include "tests/installation.h"

namespace warden {
namespace {

// What python3 makes of a report: `script` runs with the parsed object as
// `d`; its output, or "" with the reason in *why when the text is not one
// valid JSON object.
std::string Python(const std::string& json, const std::string& script, std::string* why) {
  ScratchDir dir;
  WriteFile(dir / "report.json", json);
  WriteFile(dir / "read.py",
            "import json, sys\n"
            "text = open(sys.argv[1], encoding='utf-8').read()\n"
            "d = json.loads(text)\n"  // one value, nothing after it
            "assert isinstance(d, dict), 'not an object'\n"
            "assert text.endswith('}\\n') and text.count('\\n') == 1, 'not one line'\n" +
                script);
  std::string out;
  int status = RunCommand("python3 " + dir / "read.py" + " " + dir / "report.json" + " 2>&1", &out);
  if (status != 0) {
    *why = out;
    return "";
  }
  return out;
}

bool HavePython() { return RunCommand("python3 -c 1 > /dev/null 2>&1") == 0; }

// Each row as "player|name|level|kind|statistic|before|allowed".
const char kRowsScript[] =
    "for r in d['rows']:\n"
    "  print('|'.join(str(r.get(k, '')) for k in\n"
    "                 ('player', 'name', 'level', 'kind', 'statistic', 'before', 'allowed')))\n";

// The table's rows in that form, from the console's lines ("|" for the
// vertical line): the console's glyph of every name byte, in UTF-8.
std::string TableRows(const std::string& lines) {
  static const char* const kKeys[] = {"MAX_HIT", "MAX_STR", "MAX_DEF", "MAX_CHR",
                                      "MAX_KDS", "MAX_FFS", "MAX_UFS"};
  std::string rows;
  size_t at = 0;
  while (at < lines.size()) {
    size_t end = lines.find('\n', at);
    std::string line = lines.substr(at, end - at);
    at = end + 1;
    if (line.rfind(" \xB3PN#: ", 0) != 0) continue;
    std::vector<std::string> f;
    size_t from = 2;
    for (size_t bar; (bar = line.find('\xB3', from)) != std::string::npos; from = bar + 1)
      f.push_back(line.substr(from, bar - from));
    auto after = [](const std::string& field, const char* label) {
      std::string v = field.substr(field.find(label) + strlen(label));
      return v.substr(v.find_first_not_of(' '));
    };
    std::string name = after(f[1], "NAME: ");
    rows += after(f[0], "PN#: ") + "|" + Cp437ToUtf8(name) + "|" + after(f[2], "LEVEL: ") + "|";
    if (f[3].find("ON_NOW") != std::string::npos) {
      rows += "on_now|||\n";
    } else if (f[3].find("EXEMPT") != std::string::npos) {
      rows += "exempt|||\n";
    } else {
      int s = 0;
      while (f[3].rfind(kKeys[s], 0) != 0) ++s;
      rows += std::string("lowered|") + StatisticKey(static_cast<Statistic>(s)) + "|" +
              after(f[3], ": ") + "|" + after(f[4], "ALLOWED: ") + "\n";
    }
  }
  return rows;
}

// The demo's game: colour codes and CP437 bytes in names, a player in the
// game, an exempt one, a deleted one, and cuts of every statistic.
void MakeDemo(Installation& in) {
  auto player = [](const char* name, const char* second, int level, int hp_max, int str, int def,
                   int charm, int kids, int forest, int user, int on_now) {
    TestPlayer p;
    p.name = name;
    p.second_name = second;
    p.level = level;
    p.hit_points_max = p.hit_points = hp_max;
    p.strength = str;
    p.defense = def;
    p.charm = charm;
    p.kids = kids;
    p.forest_fights = forest;
    p.user_fights = user;
    p.on_now = on_now;
    return p;
  };
  in.WritePlayers({
      player("`2Sir Lancelot", "lance", 3, 300, 450, 120, 40, 2, 20, 5, 0),
      player("Morgana", "morgana", 5, 200, 480, 700, 151, 26, 31, 12, 0),
      player("Barak", "barak", 12, 9999, 9999, 9999, 999, 99, 99, 99, 0),
      player("Tristan", "tristan", 7, 2000, 700, 700, 210, 35, 30, 10, 1),
      player("Ann\x01\x82`0e \x9B", "ann", 1, 70, 10, 10, 1, 0, 15, 3, 0),
      player("Mordred", "mordred", 11, 5000, 1100, 3000, 330, 55, 30, 25, 0),
  });
  for (int s = 0; s < kStatisticCount; ++s) in.settings.CheckFlag(static_cast<Statistic>(s)) = 1;
  in.settings.SetExemptPlayer(0, "Barak");
  in.TurnOnLogAndNews();
  in.WriteSettings();
  MakeDir(in.logs());
  in.WriteTemplate("1hit points\r\n2defense\r\n3strength\r\n4charm\r\n5kids\r\n6ff\r\n7uf\r\n");
}

// The files a run leaves, by name below the installation, bytes only.
std::map<std::string, std::string> Files(const Installation& in) {
  std::map<std::string, std::string> files;
  for (const auto& [path, state] : ReadTree(in.root())) {
    // The journal holds the player file's device and inode.
    if (path.rfind("prog/undo", 0) == 0) continue;
    if (std::filesystem::is_regular_file(in.root() + path))
      files[path] = ReadFile(in.root() + path);
  }
  return files;
}

TEST(RunReportTest, TheReportHoldsTheTablesRowsAndTheRunIsTheSame) {
  if (!HavePython()) GTEST_SKIP() << "no python3 to read the JSON with";
  Installation table, json;
  MakeDemo(table);
  MakeDemo(json);
  ASSERT_EQ(table.Run(), 0) << table.Errors();
  ASSERT_EQ(json.RunJson(), 0) << json.Errors();
  // Nothing drawn: the console's device got the report alone.
  EXPECT_EQ(json.Lines(), "");
  std::string why;
  std::string rows = Python(json.Reported(), kRowsScript, &why);
  ASSERT_NE(rows, "") << why << json.Reported();
  EXPECT_EQ(rows, TableRows(table.Lines()));
  // The names as UTF-8: colour codes gone, each CP437 byte its glyph.
  EXPECT_NE(rows.find("|Sir Lancelot|"), std::string::npos) << rows;
  EXPECT_NE(rows.find("|Ann\u263A\u00E9e \u00A2|"), std::string::npos) << rows;
  std::string facts =
      Python(json.Reported(),
             "import re\n"
             "print(d['schema'], d['dry_run'], d['players'], d['news_posted'],"
             " d['exit_code'], d['failure'], d['would_fail'], d['errors'],"
             " d['total'] == sum(r['kind'] == 'lowered' for r in d['rows']),"
             " bool(re.fullmatch(r'2026-12-22T14:05:09[+-]\\d\\d:\\d\\d', d['started'])),"
             " d['game_dir'], d['installation_dir'])\n",
             &why);
  EXPECT_EQ(facts,
            "1 False 6 True 0 None [] [] True True " + json.game() + " " + json.prog() + "\n")
      << why;
  // Mail, log, news, player file and settings: byte for byte the same.
  std::map<std::string, std::string> a = Files(table), b = Files(json);
  EXPECT_EQ(a.size(), b.size());
  for (const auto& [path, bytes] : a) {
    if (path.rfind("prog/STATWRD.DAT", 0) == 0) {
      // Its paths are the installation's own; the rest is the same.
      EXPECT_EQ(bytes.size(), b[path].size());
      continue;
    }
    EXPECT_EQ(bytes, b[path]) << path;
  }
}

// However the run ends, standard output is one whole object with the exit
// code and the failure's text: a run-time error (the log's directory is
// gone), a failure message (no player file), and a dry run that
// forecasts a failure.
TEST(RunReportTest, ARunThatStopsStillGivesOneObject) {
  if (!HavePython()) GTEST_SKIP() << "no python3 to read the JSON with";
  struct Case {
    const char* what;
    bool dry_run;
    int exit_code;
    const char* failure;  // a part of its text
  } cases[] = {
      {"log directory gone", false, 3, "Runtime error 003"},
      {"no player file", false, 1, "no file "},
      {"log directory a file", true, 3, "make files in "},
  };
  for (const Case& c : cases) {
    Installation in;
    MakeDemo(in);
    std::string what = c.what;
    if (what == "no player file") std::filesystem::remove(in.game() + "PLAYER.DAT");
    else std::filesystem::remove_all(in.logs());
    if (what == "log directory a file") {
      std::filesystem::remove_all(in.logs());
      WriteFile(in.root() + "logs", "");
    }
    int code = c.dry_run ? in.RunJson(true) : in.RunJson();
    EXPECT_EQ(code, c.exit_code) << c.what;
    EXPECT_EQ(in.Lines(), "") << c.what;
    std::string why;
    std::string out = Python(in.Reported(),
                             "print(d['exit_code'], d['dry_run'])\n"
                             "print(d['failure'])\n",
                             &why);
    EXPECT_EQ(out.substr(0, out.find('\n')),
              std::to_string(c.exit_code) + (c.dry_run ? " True" : " False"))
        << c.what << ": " << why << in.Reported();
    EXPECT_NE(out.find(c.failure), std::string::npos) << c.what << ": " << out;
  }
}

// Three nights on a fixed clock: Ann cut on the first and the third, Bob
// on the second.
class HistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    in.TurnOnLogAndNews();
    for (int s = 0; s < kStatisticCount; ++s) in.settings.CheckFlag(static_cast<Statistic>(s)) = 1;
    in.WriteSettings();
    MakeDir(in.logs());
    in.WriteTemplate("1warned\r\n2warned\r\n3warned\r\n");
    Night(20, 70, 10, 10);   // Ann 20 over
    Night(21, 20, 10, 150);  // Bob 50 over
    Night(22, 90, 120, 10);  // Ann 40 and 20 over: one night more
  }
  void Night(int day, int ann_hit_points, int ann_strength, int bob_strength) {
    TestPlayer ann, bob;
    ann.name = "Ann";
    ann.hit_points_max = ann.hit_points = ann_hit_points;
    ann.strength = ann_strength;
    bob.name = "Bob";
    bob.strength = bob_strength;
    in.WritePlayers({ann, bob});
    DateTime night = TestDate();
    night.day = day;
    in.clock().set(night);
    ASSERT_EQ(in.Run(), 0) << in.Errors();
  }
  Installation in;
};

TEST_F(HistoryTest, RepeatOffendersFirstWithTheirNightsAndLargestExcess) {
  TreeState before = ReadTree(in.root());
  in.NewPlatform();
  ASSERT_EQ(in.History(), 0) << in.Errors();
  std::string lines = in.Lines();
  size_t ann = lines.find(
      "  Ann                       2  12/20/2026  12/22/2026         40  MAX_HIT MAX_STR\n");
  size_t bob =
      lines.find("  Bob                       1  12/21/2026  12/21/2026         50  MAX_STR\n");
  EXPECT_NE(ann, std::string::npos) << lines;
  EXPECT_NE(bob, std::string::npos) << lines;
  EXPECT_LT(ann, bob) << lines;
  // One player: every night of hers, the name matched as the exempt list
  // matches (case and trailing blanks aside).
  in.NewPlatform();
  ASSERT_EQ(in.History("ann  "), 0) << in.Errors();
  EXPECT_NE(in.Lines().find("  12/20/2026  14:05:09    0      1  MAX_HIT        70       50\n"
                            "  12/22/2026  14:05:09    0      1  MAX_HIT        90       50\n"
                            "  12/22/2026  14:05:09    0      1  MAX_STR       120      100\n"),
            std::string::npos)
      << in.Lines();
  if (HavePython()) {
    in.NewPlatform();
    ASSERT_EQ(in.History("", true), 0) << in.Errors();
    EXPECT_EQ(in.Lines(), "");
    std::string why;
    EXPECT_EQ(Python(in.Reported(),
                     "for p in d['players']:\n"
                     "  print(p['name'], p['nights'], p['first'], p['last'], p['statistics'],"
                     " p['largest_excess'])\n"
                     "print(d['runs_read'], d['skipped'], d['exit_code'])\n",
                     &why),
              "Ann 2 2026-12-20 2026-12-22 ['hit_points', 'strength'] 40\n"
              "Bob 1 2026-12-21 2026-12-21 ['strength'] 50\n"
              "3 [] 0\n")
        << why;
  }
  // It wrote nothing: the one change is the log directory's time, from
  // the lock made and removed there for the read.
  EXPECT_EQ(TreeChanges(before, ReadTree(in.root())), "changed logs\n");
}

TEST_F(HistoryTest, ADamagedBlockIsNamedAndSkipped) {
  // The second night's row of Bob, cut short as by a crash.
  std::string log = ReadFile(in.logs() + "STATWRD.LOG");
  size_t row = log.find("NAME:                  Bob");
  ASSERT_NE(row, std::string::npos);
  log.erase(row + 20, log.find("\r\n", row) - row - 20);
  WriteFile(in.logs() + "STATWRD.LOG", log);
  in.NewPlatform();
  ASSERT_EQ(in.History(), 0) << in.Errors();
  EXPECT_EQ(in.Errors(), "statwrd: " + HostShown(in.logs()) +
                             "STATWRD.LOG: the block at line 11 cannot be read, a row cannot be "
                             "read (line 17); skipped\n");
  EXPECT_NE(in.Lines().find("(2 runs read)"), std::string::npos) << in.Lines();
  EXPECT_NE(in.Lines().find("  Ann                       2 "), std::string::npos) << in.Lines();
  EXPECT_EQ(in.Lines().find("Bob"), std::string::npos) << in.Lines();
}

}  // namespace
}  // namespace warden
