// A whole checker run on a random player file, in a scratch installation:
// all seven checks on, the log on, the news once a day, the default level
// table, and a warning template from the input. The run is held to a model
// of the walk: which records are corrected and how, what each player's
// mail holds, how many lines the log gets, and that nothing else is left
// in the two directories; or, for a file whose records break the game's
// layout, that the run refuses it and writes nothing.
//
// Input: one byte of choices, the template's length (two bytes, at most
// 2047), the template, then PLAYER.DAT (any length; a trailing partial
// record is not walked and stays as it is). The choices: bits 0-3 pick an
// exempt entry; bit 6 runs the checker a second time, which must find
// nothing more to correct; bit 7 takes the seven check flags (raw bytes),
// the news threshold and the whole level table from the input, right
// after the choices byte.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "checker/checker_run.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/models.h"
#include "settings/settings_record.h"
#include "tests/default_levels.h"

using namespace warden;
using namespace warden::fuzz;

namespace {

constexpr size_t kRecordSize = 236;

// The seven checks in the order they run: where the value lives, its
// column in a LevelLimits row, its template selector and its macro letter.
struct Check {
  int offset;
  int column;
  char selector;
  char letter;
};
constexpr Check kChecks[7] = {
    {78, 0, '1', 'H'},   // hit points (HitPointsMax; HitPoints follows it)
    {119, 4, '3', 'S'},  // strength
    {117, 3, '2', 'D'},  // defense
    {121, 2, '4', 'C'},  // charm
    {210, 1, '5', 'K'},  // kids
    {105, 5, '6', 'F'},  // forest fights
    {107, 6, '7', 'U'},  // user fights
};
constexpr int kHitPointsAt = 72;
constexpr int kLevelAt = 127;
constexpr int kOnNowAt = 170;

int16_t Get16(const std::string& b, size_t at) {
  return static_cast<int16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}
void Put16(std::string& b, size_t at, int16_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>((static_cast<uint16_t>(v) >> 8) & 0xFF);
}
std::string Counted(const std::string& b, size_t at, size_t capacity) {
  size_t n = std::min<size_t>(static_cast<uint8_t>(b[at]), capacity);
  return b.substr(at + 1, n);
}
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}
std::string Strip(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '`') ++i;
    else out += s[i];
  }
  return out;
}
std::string Trim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// A name no record can carry: longer than both name fields.
const std::string kNobody(60, '~');

// The exempt entry the input asks for: a player's name, changed in case
// or with blanks after it, or a second name as stored; or nobody.
std::string ExemptEntry(uint8_t pick, const std::string& players, size_t records) {
  if (!(pick & 1) || records == 0) return kNobody;
  const std::string record = players.substr(((pick >> 1) % records) * kRecordSize, kRecordSize);
  std::string entry = (pick & 8) ? Counted(record, 21, 50) : Strip(Counted(record, 0, 20));
  if (pick & 2)
    for (char& c : entry)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  if (pick & 4) entry += "  ";
  // Whether a blank entry exempts anybody is the program's own choice; it
  // is not fuzzed here.
  return Trim(entry).empty() ? kNobody : entry;
}

// The settings that the input may choose.
struct Choices {
  uint8_t flags[7] = {1, 1, 1, 1, 1, 1, 1};  // in the order of the checks
  int16_t threshold = 0;
  int16_t table[12][7];
  std::string exempt;
  bool second_run = false;
};

struct Outcome {
  bool refused = false;                 // the file did not look like the game's
  std::string players;                  // PLAYER.DAT afterwards
  std::map<long, std::string> mail;     // record number: the mail file's bytes
  long violations = 0;
  long marked_rows = 0;                 // on-now and exempt rows
};

bool ExemptMatch(const std::string& rec, const std::string& exempt) {
  std::string wanted = Upper(Trim(exempt));
  return Upper(Counted(rec, 21, 50)) == wanted || Upper(Strip(Counted(rec, 0, 20))) == wanted;
}

Outcome ModelRun(const std::string& players, const std::string& warning, const Choices& c) {
  Outcome out;
  out.players = players;
  std::vector<std::string> lines = DosTextLines(warning);
  int16_t previous[7] = {};  // in "HDSCKFU" order, kept across records
  size_t records = players.size() / kRecordSize;
  for (size_t r = 0; r < records; ++r) {
    std::string rec = players.substr(r * kRecordSize, kRecordSize);
    std::string name = Counted(rec, 0, 20);
    bool on_now = rec[kOnNowAt] != 0;
    bool exempt_match = ExemptMatch(rec, c.exempt);
    bool eligible = name != "X" && !on_now && !exempt_match;
    out.marked_rows += on_now + exempt_match;
    // A level the game never gives is held to the nearest row.
    int level = std::clamp<int>(Get16(rec, kLevelAt), 1, 12);
    for (int k = 0; k < 7; ++k) {
      const Check& check = kChecks[k];
      int16_t value = Get16(rec, check.offset);
      int16_t maximum = c.table[level - 1][check.column];
      // The flag is compared with 1, not tested for non-zero.
      if (!eligible || value <= maximum || c.flags[k] != 1) continue;
      previous[MacroIndex(check.letter)] = value;
      Put16(rec, check.offset, maximum);
      if (check.letter == 'H') Put16(rec, kHitPointsAt, maximum);
      MacroValues v;
      v.level = Get16(rec, kLevelAt);
      for (int i = 0; i < 7; ++i) v.previous[i] = previous[i];
      for (const Check& other : kChecks) v.current[MacroIndex(other.letter)] = Get16(rec, other.offset);
      std::string& mail = out.mail[static_cast<long>(r)];
      char owner = 0;
      for (const std::string& line : lines) {
        if (!line.empty()) owner = line[0];
        if (owner != check.selector) continue;
        mail += (line.empty() ? std::string() : ExpandModel(line.substr(1), v)) + "\r\n";
      }
      ++out.violations;
    }
    out.players.replace(r * kRecordSize, kRecordSize, rec);
  }
  return out;
}

// Every line of a text file ends with CR LF, and no CR, LF or Ctrl-Z stands
// anywhere else. Returns the number of lines, or -1.
long WholeLines(const std::string& text) {
  long lines = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\x1A') return -1;
    if (c == '\n') return -1;
    if (c == '\r') {
      if (i + 1 == text.size() || text[i + 1] != '\n') return -1;
      ++i;
      ++lines;
    }
  }
  return text.empty() || text.back() == '\n' ? lines : -1;
}

// Whether a record keeps to the game's layout: level 1-12, a name of 1 to
// 20 printable bytes, a second name of at most 50, no statistic below 0.
bool Printable(const std::string& b, size_t at, size_t least, size_t most) {
  size_t n = static_cast<uint8_t>(b[at]);
  if (n < least || n > most) return false;
  for (size_t i = 1; i <= n; ++i)
    if (static_cast<uint8_t>(b[at + i]) < 32 || b[at + i] == 127) return false;
  return true;
}
bool KeepsToLayout(const std::string& rec) {
  int level = Get16(rec, kLevelAt);
  return level >= 1 && level <= 12 && Printable(rec, 0, 1, 20) && Printable(rec, 21, 0, 50);
}

// The run judges each 64 KB block of 277 records before it reaches it,
// with the records before a short block that make up 277, and stops at
// the first of which more than half break the layout: its first record,
// or -1 when none does.
long ModelRefusedAt(const std::string& players) {
  size_t records = players.size() / kRecordSize;
  for (size_t first = 0; first < records; first += 277) {
    size_t end = std::min(records, first + 277);
    size_t from = end >= 277 ? end - 277 : 0;
    size_t broken = 0;
    for (size_t r = from; r < end; ++r)
      if (!KeepsToLayout(players.substr(r * kRecordSize, kRecordSize))) ++broken;
    if (broken * 2 > end - from) return static_cast<long>(first);
  }
  return -1;
}

// Runs the checker once in the installation and holds the run to the
// model; returns what the model says the run did.
Outcome RunAndCheck(const std::string& dir, const std::string& players, const std::string& warning,
                    const Choices& c, const std::string& stored, bool first_today,
                    const std::string& log_before, const std::string& news_before,
                    const std::map<long, std::string>& mail_before) {
  const std::string game = dir + "game/";
  FuzzPlatform world(dir);
  int code = RunChecker(world.platform);
  Outcome want = ModelRun(players, warning, c);
  long refused_at = ModelRefusedAt(players);
  if (refused_at > 0) {
    // The blocks before it are walked as in any run (not modelled here);
    // nothing from the refused block on is written.
    FUZZ_CHECK(code == 1, "a foreign block was not refused: exit " + std::to_string(code));
    FUZZ_CHECK(ReadFile(game + "PLAYER.DAT")
                       .compare(refused_at * kRecordSize, std::string::npos, players,
                                refused_at * kRecordSize) == 0,
               "a refused block was written");
    want.refused = true;
    return want;
  }
  if (refused_at == 0) {
    // Nothing written: the player file, the settings and the game
    // directory as they were, no journal, and the reason on standard error.
    FUZZ_CHECK(code == 1, "a foreign file was not refused: exit " + std::to_string(code));
    FUZZ_CHECK(ReadFile(game + "PLAYER.DAT") == players, "a refused file was written");
    FUZZ_CHECK(ReadFile(dir + "STATWRD.DAT") == stored, "a refused run saved its settings");
    std::vector<std::string> listed = Entries(game);
    FUZZ_CHECK(listed == std::vector<std::string>{"PLAYER.DAT"},
               "a refused run wrote in the game directory");
    FUZZ_CHECK(!Exists(dir + "undo"), "a refused run made a journal");
    FUZZ_CHECK(world.console.errors().find("does not look like the game's player file: ") !=
                   std::string::npos,
               world.console.errors());
    want.refused = true;
    want.players = players;
    want.mail = mail_before;
    return want;
  }

  FUZZ_CHECK(code == 0, "exit code " + std::to_string(code) + " " + world.console.reported());
  FUZZ_CHECK(world.console.reported().empty());
  FUZZ_CHECK(world.clock.sleeps() == 0, "the run waited for a lock nobody held");
  FUZZ_CHECK(!world.console.control_written(),
             "control bytes written as text: " + Show(world.console.first_control_text()));

  // The player file: its size kept, and every record either as it was or
  // with only statistics lowered, each to its level's maximum.
  size_t records = players.size() / kRecordSize;
  std::string after = ReadFile(game + "PLAYER.DAT");
  FUZZ_CHECK(after.size() == players.size(), "the player file changed its size");
  for (size_t r = 0; r < records; ++r) {
    const std::string before = players.substr(r * kRecordSize, kRecordSize);
    const std::string now = after.substr(r * kRecordSize, kRecordSize);
    int level = std::clamp<int>(Get16(before, kLevelAt), 1, 12);
    std::set<size_t> may_change;
    bool hit_points_lowered = false;
    for (const Check& check : kChecks) {
      int16_t was = Get16(before, check.offset), is = Get16(now, check.offset);
      int16_t maximum = c.table[level - 1][check.column];
      if (was == is) continue;
      FUZZ_CHECK(was > maximum && is == maximum,
                 "record " + std::to_string(r) + ": a statistic was changed, not lowered to its maximum");
      may_change.insert(check.offset);
      may_change.insert(check.offset + 1);
      if (check.letter == 'H') hit_points_lowered = true;
    }
    if (hit_points_lowered) {
      may_change.insert(kHitPointsAt);
      may_change.insert(kHitPointsAt + 1);
    }
    for (size_t i = 0; i < kRecordSize; ++i)
      if (!may_change.count(i))
        FUZZ_CHECK(before[i] == now[i], "record " + std::to_string(r) + " byte " + std::to_string(i));
    bool eligible = Counted(before, 0, 20) != "X" && before[kOnNowAt] == 0 && !ExemptMatch(before, c.exempt);
    if (eligible)
      for (int k = 0; k < 7; ++k)
        if (c.flags[k] == 1)
          FUZZ_CHECK(Get16(now, kChecks[k].offset) <= c.table[level - 1][kChecks[k].column],
                     "record " + std::to_string(r) + " kept a statistic over its maximum");
  }
  FUZZ_CHECK(after.compare(records * kRecordSize, std::string::npos, players, records * kRecordSize) == 0,
             "the partial record at the end changed");
  FUZZ_CHECK(after == want.players, "the records are not corrected as the rules say");

  // One mail file for each player ever corrected, holding its warnings.
  std::map<long, std::string> mail = mail_before;
  for (const auto& [record, text] : want.mail) mail[record] += text;
  std::set<std::string> game_files = {"PLAYER.DAT"};
  for (const auto& [record, text] : mail) {
    std::string name = "MAIL" + std::to_string(record) + ".DAT";
    game_files.insert(name);
    std::string got = ReadFile(game + name);
    FUZZ_CHECK(got == text, name + " holds " + Show(got) + ", not " + Show(text));
  }

  // The news: never at -1, once a day at 0, else when the run found at
  // least that many violations. The file is made whenever it may be due.
  if (c.threshold != -1) {
    game_files.insert("LOGNOW.TXT");
    bool due = c.threshold == 0 ? first_today : want.violations >= c.threshold;
    std::string lines = std::string(kDefaultNewsLine1) + "\r\n" + kDefaultNewsLine2 + "\r\n";
    std::string news = ReadFile(game + "LOGNOW.TXT");
    FUZZ_CHECK(news == news_before + (due ? lines : ""), Show(news));
  }
  std::vector<std::string> listed = Entries(game);
  FUZZ_CHECK(std::set<std::string>(listed.begin(), listed.end()) == game_files,
             "the game directory holds other files (a lock left behind?)");
  std::vector<std::string> top = Entries(dir);
  std::set<std::string> program_files = {"STATWRD.DAT", "STATWRD.LOG", "WARNMSG.DAT", "game"};
  // A run that corrected something leaves its undo journal.
  if (want.players != players || Exists(dir + "undo")) program_files.insert("undo");
  FUZZ_CHECK(std::set<std::string>(top.begin(), top.end()) == program_files,
             "the program directory holds other files (a lock left behind?)");

  // The log: what was there, then this run's heading, a row for each
  // on-now, exempt and lowered statistic, and the total, in whole lines.
  std::string log = ReadFile(dir + "STATWRD.LOG");
  FUZZ_CHECK(log.compare(0, log_before.size(), log_before) == 0, "the log lost its old lines");
  long log_lines = WholeLines(log.substr(log_before.size()));
  FUZZ_CHECK(log_lines == 6 + want.marked_rows + want.violations + 3,
             "the run logged " + std::to_string(log_lines) + " lines");
  FUZZ_CHECK(ReadFile(dir + "WARNMSG.DAT") == warning, "the template was changed");

  // The settings come back with only the date of this run stamped in.
  std::string saved = ReadFile(dir + "STATWRD.DAT");
  std::string dated = stored;
  Put16(dated, 4790, 2026);
  Put16(dated, 4792, 12);
  Put16(dated, 4794, 22);
  FUZZ_CHECK(saved == dated, "STATWRD.DAT changed beyond the date");

  std::string total = std::to_string(want.violations);
  if (total.size() < 3) total.insert(0, 3 - total.size(), ' ');
  bool total_shown = false;
  for (const std::string& line : world.console.lines())
    if (line.find("Total Violations: " + total + " ") != std::string::npos) total_shown = true;
  FUZZ_CHECK(total_shown, "no total of " + std::to_string(want.violations) + " on the console");
  want.mail = mail;
  return want;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InputReader in(data, size);
  uint8_t pick = in.Byte();
  Choices c;
  std::copy(&kExpectedDefaults[0][0], &kExpectedDefaults[0][0] + 84, &c.table[0][0]);
  c.second_run = pick & 0x40;
  if (pick & 0x80) {
    for (uint8_t& flag : c.flags) flag = in.Byte();
    c.threshold = in.Int16();
    for (auto& row : c.table)
      for (int16_t& maximum : row) maximum = in.Int16();
  }
  size_t template_size = (in.Byte() | in.Byte() << 8) & 0x7FF;
  std::string warning(in.Take(template_size));
  std::string players(in.Rest());
  c.exempt = ExemptEntry(pick, players, players.size() / kRecordSize);

  CleanScratch();
  const std::string& dir = ScratchPath();
  const std::string game = dir + "game/";
  MakeDir(game);
  SettingsRecord settings = NewSettings(dir);
  settings.SetGameDir(game);
  settings.SetLogPath(dir);
  for (int k = 0; k < 7; ++k) {
    // The checks run hit points, strength, defense, charm, kids, forest
    // fights, user fights: the order of the flags in the record.
    settings.bytes[768 + k] = c.flags[k];
  }
  settings.LogEnabled() = 1;
  settings.SetNewsThreshold(c.threshold);
  for (int level = 1; level <= 12; ++level)
    for (int column = 0; column < 7; ++column)
      settings.SetLimit(level, static_cast<LimitColumn>(column), c.table[level - 1][column]);
  for (int i = 0; i < kExemptCount; ++i) settings.SetExemptPlayer(i, i == 3 ? c.exempt : kNobody);
  std::string stored(reinterpret_cast<const char*>(settings.bytes.data()), kSettingsSize);
  WriteBytes(dir + "STATWRD.DAT", stored);
  WriteBytes(dir + "WARNMSG.DAT", warning);
  WriteBytes(game + "PLAYER.DAT", players);

  Outcome first = RunAndCheck(dir, players, warning, c, stored, true, "", "", {});
  if (!c.second_run || first.refused) return 0;
  // Run again on the same day: nothing is left to correct, and the daily
  // news is not posted twice.
  std::string dated = ReadFile(dir + "STATWRD.DAT");
  Outcome second = RunAndCheck(dir, first.players, warning, c, dated, false, ReadFile(dir + "STATWRD.LOG"),
                               ReadFile(game + "LOGNOW.TXT"), first.mail);
  FUZZ_CHECK(second.violations == 0, "a second run found more to correct");
  FUZZ_CHECK(second.players == first.players);
  return 0;
}
