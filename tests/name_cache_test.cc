// The game directory holds a mail file per player: the case-insensitive
// lookup must not read it again for every mail the checker writes.
#include <gtest/gtest.h>

#include "platform/files.h"
#include "support/locks.h"
#include "tests/test_support.h"

namespace warden {
namespace {

TEST(NameCache, OurOwnCreatesAndDeletesKeepTheListingFresh) {
  ScratchDir dir;
  for (int i = 0; i < 200; ++i) WriteFile(dir / ("OLD" + std::to_string(i)), "");
  TestPlatform t(dir.path());
  Files& files = t.files;
  files.FileExists(dir / "nothing.here");
  int reads = files.names().listing_reads();
  for (int i = 0; i < 100; ++i) {
    std::string mail = dir / ("mail" + std::to_string(i) + ".dat");
    LockFile(t.platform, mail, false);
    EXPECT_FALSE(files.FileExists(dir / ("mail" + std::to_string(i) + ".DAT")));
    DosFile f;
    files.AppendText(f, mail);
    files.WriteLine(f, "hello");
    files.Close(f);
    UnlockFile(t.platform, mail);
    EXPECT_TRUE(files.FileExists(dir / ("MAIL" + std::to_string(i) + ".DAT")));
  }
  EXPECT_EQ(files.names().listing_reads(), reads);
  EXPECT_FALSE(Exists(dir / "MAIL5.DAX"));

  // Another program's change is still seen: the directory changed under us.
  WriteFile(dir / "Other.Txt", "x");
  EXPECT_TRUE(files.FileExists(dir / "OTHER.TXT"));
  EXPECT_GT(files.names().listing_reads(), reads);
}

TEST(NameCache, DeletingTheFirstOfTwoSpellingsFindsTheOther) {
  ScratchDir dir;
  WriteFile(dir / "ABC.DAT", "upper");
  WriteFile(dir / "abc.dat", "lower");
  TestPlatform t(dir.path());
  EXPECT_EQ(t.files.HostPath(dir / "Abc.Dat"), dir / "ABC.DAT");
  t.files.DeleteIfPresent(dir / "ABC.DAT");
  EXPECT_EQ(t.files.HostPath(dir / "Abc.Dat"), dir / "abc.dat");
}

}  // namespace
}  // namespace warden

namespace warden {
namespace {

TEST(Wildcards, AsDosMatchesThem) {
  ScratchDir dir;
  for (const char* name : {"README", "Mail1.Dat", "MAIL22.DAT", "a[1].txt", "back\\slash"})
    WriteFile(dir / name, "");
  TestPlatform t(dir.path());
  struct {
    const char* pattern;
    bool found;
  } cases[] = {{"*.*", true},       {"readme", true},     {"READ??", true},  {"READ?", false},
               {"mail*.dat", true}, {"MAIL?.DAT", true},  {"mail???.dat", false},
               {"a[1].*", true},    {"a1.*", false},      {"back\\slash", false}, {"nothing*", false}};
  for (const auto& c : cases) EXPECT_EQ(t.files.FileExists(dir / c.pattern), c.found) << c.pattern;
}

}  // namespace
}  // namespace warden
