// For the tests and the fuzz targets: the maxima of a new installation,
// levels 1 to 12, written out apart from the settings code they check.
// Columns in row order: hit points, kids, charm, defense, strength, forest
// fights, user fights.
#ifndef STATWARDEN_TESTS_DEFAULT_LEVELS_H_
#define STATWARDEN_TESTS_DEFAULT_LEVELS_H_

#include <cstdint>

namespace warden {

inline constexpr int16_t kExpectedDefaults[12][7] = {
    {50, 5, 30, 100, 100, 30, 10},       {75, 10, 60, 200, 200, 30, 10},
    {105, 15, 90, 300, 300, 30, 10},     {145, 20, 120, 400, 400, 30, 10},
    {205, 25, 150, 500, 500, 30, 10},    {290, 30, 180, 600, 600, 30, 10},
    {425, 35, 210, 700, 700, 30, 10},    {620, 40, 240, 800, 800, 30, 10},
    {880, 45, 270, 900, 900, 30, 10},    {1240, 50, 300, 1000, 1000, 30, 10},
    {1880, 55, 330, 1100, 1100, 30, 10}, {2500, 60, 360, 1200, 1200, 30, 10},
};

}  // namespace warden

#endif
