/*
 * Reads and writes the settings fields directly in the record's byte buffer and builds the record
 * of a new installation. The Get and Put helpers work on bare pointers, and the record's accessors
 * pass them the address of a field. NewSettings starts from zero bytes and fills in defaults
 * through the record's setters, so they land in the file's own layout.
 */
#include "settings/settings_record.h"

#include <algorithm>
#include <cstring>

namespace warden {

// Needed because the two enums are ordered differently: kStrength is 1, yet its maximum sits in
// column 4. The table is indexed by Statistic, so its entries must keep that order.
LimitColumn ColumnOf(Statistic statistic) {
  static const LimitColumn kColumns[kStatisticCount] = {
      kMaxHitPoints, kMaxStrength, kMaxDefense, kMaxCharm,
      kMaxKids,      kMaxForestFights, kMaxUserFights};
  return kColumns[statistic];
}

int16_t GetInt16(const uint8_t* at) { return static_cast<int16_t>(GetUint16(at)); }
uint16_t GetUint16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }

void PutInt16(uint8_t* at, int16_t value) {
  uint16_t bits = static_cast<uint16_t>(value);
  // Low byte first: 1240 is 0x04D8 and is stored as D8 04, while -1 becomes FF FF.
  at[0] = static_cast<uint8_t>(bits & 0xFF);
  at[1] = static_cast<uint8_t>(bits >> 8);
}

std::string GetCounted(const uint8_t* at, int capacity) {
  int length = std::min<int>(at[0], capacity);
  return std::string(reinterpret_cast<const char*>(at + 1), length);
}

void PutCounted(uint8_t* at, int capacity, std::string_view text) {
  size_t length = std::min<size_t>(text.size(), capacity);
  // The count has one byte, so capacity must not exceed 255.
  at[0] = static_cast<uint8_t>(length);
  // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
  if (length) memcpy(at + 1, text.data(), length);
}

void SettingsRecord::SetLastRun(uint16_t year, uint16_t month, uint16_t day) {
  PutInt16(&bytes[kLastRunYearOffset], static_cast<int16_t>(year));
  PutInt16(&bytes[kLastRunMonthOffset], static_cast<int16_t>(month));
  PutInt16(&bytes[kLastRunDayOffset], static_cast<int16_t>(day));
}

const int16_t kDefaultLevelTable[kLevels][kLimitColumnCount] = {
    // hit points, kids, charm, defense, strength, forest fights, user fights
    {50, 5, 30, 100, 100, 30, 10},       {75, 10, 60, 200, 200, 30, 10},
    {105, 15, 90, 300, 300, 30, 10},     {145, 20, 120, 400, 400, 30, 10},
    {205, 25, 150, 500, 500, 30, 10},    {290, 30, 180, 600, 600, 30, 10},
    {425, 35, 210, 700, 700, 30, 10},    {620, 40, 240, 800, 800, 30, 10},
    {880, 45, 270, 900, 900, 30, 10},    {1240, 50, 300, 1000, 1000, 30, 10},
    {1880, 55, 330, 1100, 1100, 30, 10}, {2500, 60, 360, 1200, 1200, 30, 10},
};

const char kDefaultNewsLine1[] =
    "                                `2-`0=`2-`0=`2-`0=`2- ";
const char kDefaultNewsLine2[] =
    "`%Police working for `0STATWARDEN `%were seen in town making arrests!";

void SetDefaultLevelLimits(SettingsRecord& settings) {
  for (int level = 1; level <= kLevels; ++level)
    for (int column = 0; column < kLimitColumnCount; ++column)
      settings.SetLimit(level, static_cast<LimitColumn>(column),
                        kDefaultLevelTable[level - 1][column]);
}

SettingsRecord NewSettings(std::string_view program_dir) {
  SettingsRecord settings;
  settings.SetProgramDir(program_dir);
  SetDefaultLevelLimits(settings);
  settings.SetGameDir("C:\\LORD\\");
  // The other six checks stay 0 from the zeroed array.
  settings.CheckFlag(kHitPoints) = 1;
  settings.SetNewsThreshold(-1);
  settings.SetNewsLine(0, kDefaultNewsLine1);
  settings.SetNewsLine(1, kDefaultNewsLine2);
  settings.LogEnabled() = 0;
  return settings;
}

}  // namespace warden
