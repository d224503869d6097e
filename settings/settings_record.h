// STATWRD.DAT holds one 4796-byte record and nothing else: no header, no
// version, no checksum. Integers are little-endian, a flag is one byte, a
// string is a length byte and 255 character bytes, of which only the first
// length-byte count. The record is kept as its bytes, so that what we do not
// own (the reserved block, the bytes after a string's length) goes back to
// disk as it came.
//
//   offset size  field
//        0  256  GameDir          the game's directory, ending in a separator
//      256  256  LogPath          directory of STATWRD.LOG; blank for no log
//      512  256  ProgramDir       directory of the programs and STATWRD.DAT
//      768    7  check flags      hit points, strength, defense, charm,
//                                 kids, forest fights, user fights
//      775    1  LogEnabled
//      776    2  NewsThreshold    int16: -1 never, 0 daily, N at N violations
//      778  768  NewsLines        three strings
//     1546  516  reserved         nobody's; written back as read
//     2062 2560  ExemptPlayers    ten strings
//     4622  168  LevelTable       12 rows of 7 int16 maxima (LevelLimits)
//     4790    6  LastRunYear, LastRunMonth, LastRunDay  uint16 each
#ifndef STATWARDEN_SETTINGS_SETTINGS_RECORD_H_
#define STATWARDEN_SETTINGS_SETTINGS_RECORD_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace warden {

constexpr int kSettingsSize = 4796;
constexpr int kLevels = 12;
constexpr int kNewsLineCount = 3;
constexpr int kExemptCount = 10;

constexpr int kGameDirOffset = 0;
constexpr int kLogPathOffset = 256;
constexpr int kProgramDirOffset = 512;
constexpr int kCheckFlagsOffset = 768;
constexpr int kLogEnabledOffset = 775;
constexpr int kNewsThresholdOffset = 776;
constexpr int kNewsLinesOffset = 778;
constexpr int kReservedOffset = 1546;
constexpr int kReservedSize = 516;
constexpr int kExemptPlayersOffset = 2062;
constexpr int kLevelTableOffset = 4622;
constexpr int kLastRunYearOffset = 4790;
constexpr int kLastRunMonthOffset = 4792;
constexpr int kLastRunDayOffset = 4794;

// The seven statistics, in the order of the flags in the record and of the
// checker's checks.
enum Statistic {
  kHitPoints, kStrength, kDefense, kCharm, kKids, kForestFights, kUserFights,
  kStatisticCount
};

// The columns of a LevelLimits row, in their order in the row.
enum LimitColumn {
  kMaxHitPoints, kMaxKids, kMaxCharm, kMaxDefense, kMaxStrength,
  kMaxForestFights, kMaxUserFights, kLimitColumnCount
};

// The LevelLimits column that holds the maximum of a statistic.
LimitColumn ColumnOf(Statistic statistic);

// Little-endian fields of a byte buffer.
int16_t GetInt16(const uint8_t* at);
uint16_t GetUint16(const uint8_t* at);
void PutInt16(uint8_t* at, int16_t value);
// A counted string, its length capped at capacity.
std::string GetCounted(const uint8_t* at, int capacity);
// Stores length and characters (cut at capacity); the bytes after them stay.
void PutCounted(uint8_t* at, int capacity, std::string_view text);

struct SettingsRecord {
  std::array<uint8_t, kSettingsSize> bytes{};

  std::string String(int offset) const { return GetCounted(&bytes[offset], 255); }
  void SetString(int offset, std::string_view text) { PutCounted(&bytes[offset], 255, text); }

  std::string GameDir() const { return String(kGameDirOffset); }
  std::string LogPath() const { return String(kLogPathOffset); }
  std::string ProgramDir() const { return String(kProgramDirOffset); }
  void SetGameDir(std::string_view dir) { SetString(kGameDirOffset, dir); }
  void SetLogPath(std::string_view dir) { SetString(kLogPathOffset, dir); }
  void SetProgramDir(std::string_view dir) { SetString(kProgramDirOffset, dir); }

  uint8_t& CheckFlag(Statistic statistic) { return bytes[kCheckFlagsOffset + statistic]; }
  uint8_t CheckFlag(Statistic statistic) const { return bytes[kCheckFlagsOffset + statistic]; }
  uint8_t& LogEnabled() { return bytes[kLogEnabledOffset]; }
  uint8_t LogEnabled() const { return bytes[kLogEnabledOffset]; }

  int16_t NewsThreshold() const { return GetInt16(&bytes[kNewsThresholdOffset]); }
  void SetNewsThreshold(int16_t value) { PutInt16(&bytes[kNewsThresholdOffset], value); }

  static int NewsLineOffset(int i) { return kNewsLinesOffset + 256 * i; }  // i 0-2
  std::string NewsLine(int i) const { return String(NewsLineOffset(i)); }
  void SetNewsLine(int i, std::string_view text) { SetString(NewsLineOffset(i), text); }

  static int ExemptOffset(int i) { return kExemptPlayersOffset + 256 * i; }  // i 0-9
  std::string ExemptPlayer(int i) const { return String(ExemptOffset(i)); }
  void SetExemptPlayer(int i, std::string_view name) { SetString(ExemptOffset(i), name); }

  static int LimitOffset(int level, LimitColumn column) {  // level 1-12
    return kLevelTableOffset + 14 * (level - 1) + 2 * column;
  }
  int16_t Limit(int level, LimitColumn column) const {
    return GetInt16(&bytes[LimitOffset(level, column)]);
  }
  void SetLimit(int level, LimitColumn column, int16_t value) {
    PutInt16(&bytes[LimitOffset(level, column)], value);
  }

  uint16_t LastRunYear() const { return GetUint16(&bytes[kLastRunYearOffset]); }
  uint16_t LastRunMonth() const { return GetUint16(&bytes[kLastRunMonthOffset]); }
  uint16_t LastRunDay() const { return GetUint16(&bytes[kLastRunDayOffset]); }
  void SetLastRun(uint16_t year, uint16_t month, uint16_t day);
};

// The maxima of a new installation: row of level L, columns in row order.
extern const int16_t kDefaultLevelTable[kLevels][kLimitColumnCount];
extern const char kDefaultNewsLine1[];
extern const char kDefaultNewsLine2[];

// Puts the 84 default maxima into the record's LevelTable; nothing else.
void SetDefaultLevelLimits(SettingsRecord& settings);
// The record of a new file: zero bytes, the defaults, and program_dir.
SettingsRecord NewSettings(std::string_view program_dir);

}  // namespace warden

#endif
