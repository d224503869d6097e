// wardgen: writes the files a STATWARDEN installation works on, for the
// tests, the demo and the benchmark. Nothing is kept as a binary blob; every
// fixture is made by this tool.
//
//   wardgen settings FILE [option...]     a STATWRD.DAT with the defaults, then
//       --game-dir DIR --log-path DIR --program-dir DIR --checks 1000000
//       --threshold N --news I TEXT --exempt I NAME --last-run Y M D
//       --limit LEVEL COLUMN VALUE
//   wardgen players FILE                  records from stdin, one per line:
//       name|second|level|hpmax|hp|str|def|charm|kids|ff|uf|onnow
// (kUsage below says all of it; --help prints it.)
//   wardgen random-players FILE COUNT PERCENT_OVER [SEED]
//   wardgen show-settings FILE            the fields of a STATWRD.DAT
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "checker/player_record.h"
#include "settings/settings_record.h"

using namespace warden;

namespace {

// Printed by --help on standard output and by Usage() on standard error. An option added to
// Settings() needs its line here too.
const char kUsage[] =
    "usage: wardgen settings FILE [option...]\n"
    "         a STATWRD.DAT with the defaults, then these changes:\n"
    "         --game-dir DIR  --log-path DIR (blank: no log)  --log-enabled 0|1\n"
    "         --program-dir DIR  --threshold N (-1 never, 0 daily, N violations)\n"
    "         --checks FLAGS (7 digits, 1 = check: hit points, strength, defense,\n"
    "                         charm, kids, forest fights, user fights)\n"
    "         --news I TEXT (I 1-3)  --exempt I NAME (I 1-10)  --last-run Y M D\n"
    "         --limit LEVEL COLUMN VALUE (LEVEL 1-12; COLUMN 0 hit points, 1 kids,\n"
    "                  2 charm, 3 defense, 4 strength, 5 forest fights, 6 user fights)\n"
    "         --reserved-pattern\n"
    "       wardgen players FILE < TEXT\n"
    "         a PLAYER.DAT with one record for each line of standard input:\n"
    "           name|second|level|hpmax|hp|str|def|charm|kids|forest|user|onnow\n"
    "         name (20 characters at most, colour codes allowed), second name,\n"
    "         level, maximum hit points, hit points, strength, defense, charm,\n"
    "         kids, forest fights, user fights, in the game (1) or not (0).\n"
    "         An empty or missing field takes its default: level 1, hpmax 20,\n"
    "         hp 20, str 10, def 10, charm 1, kids 0, forest 15, user 3, onnow 0.\n"
    "         Empty lines and lines starting with # are skipped. For example:\n"
    "           `2Sir Lancelot|lance|3|300|280|450|120|40|2|20|5|0\n"
    "           Morgana||5|200\n"
    "       wardgen random-players FILE COUNT PERCENT_OVER [SEED]\n"
    "       wardgen show-settings FILE\n";

// Status 2 stands for a wrong command line, while the commands return 1 when a file cannot be read
// or written.
int Usage() {
  std::cerr << kUsage;
  return 2;
}

bool WriteBytes(const std::string& path, const uint8_t* data, size_t size, bool append) {
  std::ofstream out(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return static_cast<bool>(out);
}

// Options apply from left to right on top of the defaults, so a repeated one overrides the
// earlier. The file is written only after the last option was accepted: an unknown option, a
// missing value or a bad number leaves an existing file as it was.
int Settings(const std::string& path, std::vector<std::string> args) {
  SettingsRecord s = NewSettings("");
  for (size_t i = 0; i < args.size(); ++i) {
    // Must be called while i still stands on the option, both for the count and for the name in
    // the message. With "--last-run 2026 12" as the only arguments, i is 0 and n is 3; 0 + 3 >= 3,
    // so the program ends with status 2.
    auto need = [&](size_t n) {
      if (i + n >= args.size()) {
        std::cerr << "wardgen: " << args[i] << " needs " << n << " value(s)\n";
        exit(2);
      }
    };
    // A reference to the option's own element: it still names the option after ++i has moved on to
    // the value. args is never resized, so it stays valid.
    const std::string& a = args[i];
    if (a == "--game-dir") { need(1); s.SetGameDir(args[++i]); }
    else if (a == "--log-path") { need(1); s.SetLogPath(args[++i]); s.LogEnabled() = !args[i].empty(); }
    else if (a == "--log-enabled") { need(1); s.LogEnabled() = static_cast<uint8_t>(std::stoi(args[++i])); }
    else if (a == "--program-dir") { need(1); s.SetProgramDir(args[++i]); }
    else if (a == "--checks") {
      need(1);
      const std::string& flags = args[++i];
      // A shorter string leaves the remaining flags at their defaults, and characters past the
      // last statistic are ignored: "10" sets the first flag to 1, the second to 0 and touches no
      // other.
      for (int k = 0; k < kStatisticCount && k < static_cast<int>(flags.size()); ++k)
        s.CheckFlag(static_cast<Statistic>(k)) = static_cast<uint8_t>(flags[k] - '0');
    } else if (a == "--threshold") { need(1); s.SetNewsThreshold(static_cast<int16_t>(std::stoi(args[++i]))); }
    else if (a == "--news") { need(2); int k = std::stoi(args[i + 1]); s.SetNewsLine(k - 1, args[i + 2]); i += 2; }
    else if (a == "--exempt") { need(2); int k = std::stoi(args[i + 1]); s.SetExemptPlayer(k - 1, args[i + 2]); i += 2; }
    else if (a == "--last-run") {
      need(3);
      s.SetLastRun(static_cast<uint16_t>(std::stoi(args[i + 1])), static_cast<uint16_t>(std::stoi(args[i + 2])),
                   static_cast<uint16_t>(std::stoi(args[i + 3])));
      // Steps over the three values; the loop's own ++i then passes the option itself.
      i += 3;
    } else if (a == "--limit") {
      need(3);
      // The level goes in as given, counted from 1, and the column from 0. The numbers of --news
      // and --exempt also count from 1, but are lowered by one to an index.
      s.SetLimit(std::stoi(args[i + 1]), static_cast<LimitColumn>(std::stoi(args[i + 2])),
                 static_cast<int16_t>(std::stoi(args[i + 3])));
      i += 3;
    } else if (a == "--reserved-pattern") {
      // Neighbouring bytes differ by 7, so bytes that were cleared or moved show up. The cast
      // keeps the low eight bits: k = 0 gives 1, k = 1 gives 8, and k = 37 gives 260 - 256 = 4.
      for (int k = 0; k < kReservedSize; ++k) s.bytes[kReservedOffset + k] = static_cast<uint8_t>(k * 7 + 1);
    } else {
      std::cerr << "wardgen: unknown option " << a << "\n";
      return 2;
    }
  }
  return WriteBytes(path, s.bytes.data(), s.bytes.size(), false) ? 0 : 1;
}

// Fills the whole record with the pattern first and then lays the known fields over it; the other
// way round, the pattern would wipe them out.
PlayerRecord MakePlayer(const std::vector<std::string>& f) {
  PlayerRecord r;
  // Bytes we do not use get a pattern, so a test sees that they survive.
  for (int k = 0; k < kPlayerRecordSize; ++k) r.bytes[k] = static_cast<uint8_t>(k * 31 + 7);
  // A field that is absent and one that is empty are treated alike. "Morgana||5|200" gives level 5
  // and maximum hit points 200, while hit points, the fifth field, fall back to 20. Text that is
  // no number makes std::stoi throw, which main() catches.
  auto num = [&](size_t i, int fallback) { return i < f.size() && !f[i].empty() ? std::stoi(f[i]) : fallback; };
  PutCounted(&r.bytes[kNameOffset], 20, f.size() > 0 ? f[0] : "");
  PutCounted(&r.bytes[kSecondNameOffset], 50, f.size() > 1 ? f[1] : "");
  PutInt16(&r.bytes[kLevelOffset], static_cast<int16_t>(num(2, 1)));
  PutInt16(&r.bytes[kHitPointsMaxOffset], static_cast<int16_t>(num(3, 20)));
  PutInt16(&r.bytes[kHitPointsOffset], static_cast<int16_t>(num(4, 20)));
  PutInt16(&r.bytes[kStrengthOffset], static_cast<int16_t>(num(5, 10)));
  PutInt16(&r.bytes[kDefenseOffset], static_cast<int16_t>(num(6, 10)));
  PutInt16(&r.bytes[kCharmOffset], static_cast<int16_t>(num(7, 1)));
  PutInt16(&r.bytes[kKidsOffset], static_cast<int16_t>(num(8, 0)));
  PutInt16(&r.bytes[kForestFightsOffset], static_cast<int16_t>(num(9, 15)));
  PutInt16(&r.bytes[kUserFightsOffset], static_cast<int16_t>(num(10, 3)));
  r.bytes[kOnNowOffset] = static_cast<uint8_t>(num(11, 0));
  return r;
}

// Collects all records before the file is opened, so a bad number on a late line leaves an
// existing file untouched. Input without any record makes an empty file.
int Players(const std::string& path) {
  std::vector<uint8_t> all;
  std::string line;
  while (std::getline(std::cin, line)) {
    // The test is on the first character of the line, so a player's name cannot begin with #.
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    // Splitting keeps an empty field between two bars, which holds the later fields in their
    // places. An empty one after a final bar is dropped, and MakePlayer gives it the default all
    // the same.
    std::stringstream ss(line);
    std::string field;
    while (std::getline(ss, field, '|')) fields.push_back(field);
    PlayerRecord r = MakePlayer(fields);
    all.insert(all.end(), r.bytes.begin(), r.bytes.end());
  }
  return WriteBytes(path, all.data(), all.size(), false) ? 0 : 1;
}

// The same seed makes the same file with any standard library: the output of mt19937 is fixed by
// the standard, and the plain % avoids the distribution classes, whose results may differ. Adding
// or reordering the draws below changes every file made from a given seed. Records are written as
// they are made, so a large count needs little memory.
int RandomPlayers(const std::string& path, long count, int percent, unsigned seed) {
  std::mt19937 rng(seed);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (long i = 0; i < count; ++i) {
    int level = static_cast<int>(rng() % 12) + 1;
    // The draw is 0 to 99, so a percent of 0 puts no player over and 100 puts all of them over.
    bool over = static_cast<int>(rng() % 100) < percent;
    // The table's rows start at level 1, hence level - 1. The draw takes 0 to 19 off the limit, so
    // a player stays at or under it; with the 100 added, the value lands 81 to 100 above.
    int hp = kDefaultLevelTable[level - 1][kMaxHitPoints] - static_cast<int>(rng() % 20);
    if (over) hp += 100;
    // Only the first five fields are given; MakePlayer fills in its defaults for strength and the
    // rest.
    std::vector<std::string> f = {"Player " + std::to_string(i), "", std::to_string(level),
                                  std::to_string(hp), std::to_string(hp)};
    PlayerRecord r = MakePlayer(f);
    out.write(reinterpret_cast<const char*>(r.bytes.data()), kPlayerRecordSize);
  }
  // A failed open or write leaves the stream in its failed state, so this one test covers the
  // whole loop.
  return out ? 0 : 1;
}

int ShowSettings(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  SettingsRecord s;
  in.read(reinterpret_cast<char*>(s.bytes.data()), kSettingsSize);
  // A missing file ends here too, reported as 0 bytes, so no field is printed from a record that
  // was only partly filled.
  if (in.gcount() != kSettingsSize) {
    std::cerr << "wardgen: " << path << " is " << in.gcount() << " bytes, not " << kSettingsSize << "\n";
    return 1;
  }
  std::cout << "GameDir: " << s.GameDir() << "\nLogPath: " << s.LogPath()
            << "\nProgramDir: " << s.ProgramDir() << "\nChecks:";
  // Without int() the flag, a byte, would be printed as a character.
  for (int k = 0; k < kStatisticCount; ++k) std::cout << " " << int(s.CheckFlag(static_cast<Statistic>(k)));
  std::cout << "\nLogEnabled: " << int(s.LogEnabled()) << "\nNewsThreshold: " << s.NewsThreshold() << "\n";
  // Numbered from 1, as --news and --exempt take them.
  for (int k = 0; k < kNewsLineCount; ++k) std::cout << "News " << k + 1 << ": " << s.NewsLine(k) << "\n";
  for (int k = 0; k < kExemptCount; ++k) std::cout << "Exempt " << k + 1 << ": " << s.ExemptPlayer(k) << "\n";
  for (int l = 1; l <= kLevels; ++l) {
    std::cout << "Level " << l << ":";
    for (int c = 0; c < kLimitColumnCount; ++c) std::cout << " " << s.Limit(l, static_cast<LimitColumn>(c));
    std::cout << "\n";
  }
  // The numbers are not padded: 5 January 2026 would show as 2026-1-5.
  std::cout << "LastRun: " << s.LastRunYear() << "-" << s.LastRunMonth() << "-" << s.LastRunDay() << "\n";
  return 0;
}

}  // namespace

namespace {

int Main(int argc, char** argv) {
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::cout << kUsage;
    return 0;
  }
  // Every command needs a file. The test also guards the range below: with exactly three arguments
  // argv + 3 equals argv + argc and rest is empty.
  if (argc < 3) return Usage();
  std::string command = argv[1], path = argv[2];
  std::vector<std::string> rest(argv + 3, argv + argc);
  if (command == "settings") return Settings(path, rest);
  if (command == "players") return Players(path);
  // With COUNT or PERCENT_OVER missing, the condition fails and control falls through to Usage().
  // Without SEED the seed is 1, so repeated runs agree.
  if (command == "random-players" && rest.size() >= 2)
    return RandomPlayers(path, std::stol(rest[0]), std::stoi(rest[1]),
                         rest.size() > 2 ? static_cast<unsigned>(std::stoul(rest[2])) : 1u);
  if (command == "show-settings") return ShowSettings(path);
  return Usage();
}

}  // namespace

// The one place where exceptions are caught: numbers are converted throughout the commands with no
// checks of their own. A number too large for its type arrives here as well, as std::out_of_range.
int main(int argc, char** argv) {
  try {
    return Main(argc, argv);
  } catch (const std::exception& e) {  // std::stoi on text that is no number
    std::cerr << "wardgen: a number was expected (" << e.what()
              << "); wardgen --help shows the formats\n";
    return 2;
  }
}
