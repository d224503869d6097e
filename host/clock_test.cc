#include "host/clock.h"

#include <cstdlib>
#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "tests/scratch_dir.h"

namespace warden {
namespace {

void UseZone(const char* zone) {
  if (zone) SetEnvironment("TZ", zone);
  else UnsetEnvironment("TZ");
#ifdef _WIN32
  _tzset();
#else
  tzset();
#endif
}

// The offset of local times from UTC by the zone's rules: none in UTC on
// any day (leap days and century years included), and a zone's winter and
// summer offsets.
TEST(UtcOffsetSeconds, FollowsTheZonesRules) {
  const char* was = getenv("TZ");
  std::string kept = was ? was : "";
  UseZone("UTC0");
  for (DateTime t : {DateTime{1970, 1, 1, 4, 0, 0, 0}, DateTime{2000, 2, 29, 2, 23, 59, 59},
                     DateTime{2024, 2, 29, 4, 12, 0, 0}, DateTime{2027, 1, 3, 0, 0, 0, 1},
                     DateTime{2100, 3, 1, 1, 6, 30, 0}})
    EXPECT_EQ(UtcOffsetSeconds(t), 0) << t.year << "-" << t.month << "-" << t.day;
  UseZone("EST5EDT");
  EXPECT_EQ(UtcOffsetSeconds(DateTime{2027, 1, 3, 0, 4, 0, 0}), -5 * 3600);
  EXPECT_EQ(UtcOffsetSeconds(DateTime{2027, 7, 3, 6, 4, 0, 0}), -4 * 3600);
  UseZone(was ? kept.c_str() : nullptr);
}

}  // namespace
}  // namespace warden
