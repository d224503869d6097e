/*
 * Ages a directory of look-alike names and checks that a cleanup for one file deletes just its
 * old, regular temporaries. Each table row is created, aged and afterwards compared with its
 * expected fate; a directory and a symbolic link with matching names are checked apart.
 */
#include "platform/replace_temps.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace warden {
namespace {

// Sets both timestamps back from the current clock without following a symbolic link, so ageing
// the link leaves its target's times alone.
void Age(const std::string& path, time_t seconds) {
  timespec times[2];
  clock_gettime(CLOCK_REALTIME, &times[0]);
  times[0].tv_sec -= seconds;
  times[1] = times[0];
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

TEST(RemoveStaleReplaceTemps, OnlyOldTempsOfThisFileGo) {
  ScratchDir dir;
  WriteFile(dir / "STATWRD.DAT", "settings");
  struct Case {
    const char* name;
    time_t age;
    bool removed;
  } cases[] = {
      {".STATWRD.DAT.a1B2c3", 120, true},   {".STATWRD.DAT.Zz9900", time_t{3600} * 24, true},
      {".STATWRD.DAT.fresh1", 0, false},   // a save under way
      {".STATWRD.DAT.half00", 30, false},  // still within the minute
      {".STATWRD.DAT.short", 120, false},  // not mkstemp's six characters
      {".STATWRD.DAT.seven00", 120, false}, {".STATWRD.DAT.a-b_c.", 120, false},
      {".OTHER.DAT.a1B2c3", 120, false},    // another file's
      {"STATWRD.DAT.a1B2c3", 120, false},   // not hidden: not ours
      {".statwrd.dat.a1B2c3", 120, false},  // another spelling: another file's
  };
  for (const Case& c : cases) {
    WriteFile(dir / c.name, "part of a save");
    Age(dir / c.name, c.age);
  }
  // Six valid characters follow the prefix here and in the link's name, so only the file type can
  // spare them.
  MakeDir(dir / ".STATWRD.DAT.adir00");
  Age(dir / ".STATWRD.DAT.adir00", 120);
  ASSERT_EQ(symlink((dir / "STATWRD.DAT").c_str(), (dir / ".STATWRD.DAT.link00").c_str()), 0);
  Age(dir / ".STATWRD.DAT.link00", 120);

  PosixFileSystem fs(false);
  int held = -1;
  ASSERT_EQ(fs.OpenDir(kCurrentDir, dir.path(), &held), 0);
  // Two rows are marked removed: one aged 120 seconds, one a day.
  EXPECT_EQ(RemoveStaleReplaceTemps(fs, held, "STATWRD.DAT", fs.NowNs()), 2);
  fs.Close(held);
  for (const Case& c : cases) EXPECT_EQ(Exists(dir / c.name), !c.removed) << c.name;
  EXPECT_TRUE(Exists(dir / ".STATWRD.DAT.adir00"));
  EXPECT_TRUE(Exists(dir / ".STATWRD.DAT.link00"));
  EXPECT_EQ(ReadFile(dir / "STATWRD.DAT"), "settings");
}

}  // namespace
}  // namespace warden
