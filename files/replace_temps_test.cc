#include "files/replace_temps.h"

#include <chrono>
#include <ctime>
#include <filesystem>

#include <gtest/gtest.h>

#include "tests/scratch_dir.h"
#include "tests/test_file_system.h"

namespace warden {
namespace {

void Age(const std::string& path, time_t seconds) {
  std::error_code error;
  std::filesystem::last_write_time(
      path, std::filesystem::file_time_type::clock::now() - std::chrono::seconds(seconds), error);
  ASSERT_FALSE(error) << path;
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
  // Where names ignore case (Windows), the other spelling is the same file.
  WriteFile(dir / "case", "");
  const bool one_spelling = Exists(dir / "CASE");
  for (const Case& c : cases) {
    if (one_spelling && std::string(c.name) == ".statwrd.dat.a1B2c3") continue;
    WriteFile(dir / c.name, "part of a save");
    Age(dir / c.name, c.age);
  }
  MakeDir(dir / ".STATWRD.DAT.adir00");
  // Wine cannot set a directory's time; a directory is never a save's at
  // any age.
  std::error_code no_time;
  std::filesystem::last_write_time(
      dir / ".STATWRD.DAT.adir00",
      std::filesystem::file_time_type::clock::now() - std::chrono::seconds(120), no_time);
  // A link of that name (old, as its target is) is not a save's either;
  // where the host makes no links (Windows without the right), none.
  std::error_code no_links;
  std::filesystem::create_symlink(dir / "OLD.DAT", dir / ".STATWRD.DAT.link00", no_links);
  WriteFile(dir / "OLD.DAT", "old");
  Age(dir / "OLD.DAT", 120);

  FileSystem& fs = TestFileSystem();
  int held = -1;
  ASSERT_EQ(fs.OpenDir(kCurrentDir, dir.path(), &held), 0);
  EXPECT_EQ(RemoveStaleReplaceTemps(fs, held, "STATWRD.DAT", SystemClock().NowNs()), 2);
  fs.Close(held);
  for (const Case& c : cases) {
    if (one_spelling && std::string(c.name) == ".statwrd.dat.a1B2c3") continue;
    EXPECT_EQ(Exists(dir / c.name), !c.removed) << c.name;
  }
  EXPECT_TRUE(Exists(dir / ".STATWRD.DAT.adir00"));
  if (!no_links) {
    EXPECT_TRUE(std::filesystem::is_symlink(dir / ".STATWRD.DAT.link00"));
  }
  EXPECT_EQ(ReadFile(dir / "STATWRD.DAT"), "settings");
}

}  // namespace
}  // namespace warden
