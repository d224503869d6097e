// Where the checker finds STATWRD.DAT when started through a symlink.
#include "settings/settings_file.h"

#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace warden {
namespace {

TEST(InitProgramDir, TheRealProgramStartedThroughALinkLooksBesideItsFile) {
  ScratchDir root;
  MakeDir(root / "prog");
  MakeDir(root / "bin");
  std::filesystem::copy_file(STATWRD_BIN, root / "prog/statwrd");
  ASSERT_EQ(symlink((root / "prog/statwrd").c_str(), (root / "bin/sw").c_str()), 0);
  std::string out;
  int code = RunCommand("cd / && PATH='" + root.path() + "bin' sw", &out);
  EXPECT_EQ(code, 1) << out;
  EXPECT_NE(out.find("  Unable to load the file: " + root.path() + "prog/STATWRD.DAT.\n"), std::string::npos)
      << out;
}

}  // namespace
}  // namespace warden
