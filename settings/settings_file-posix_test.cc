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
  // Emulated, the name is looked up in PATH first: the emulator needs a path.
  std::string start = Emulated("sw") == "sw" ? "sw" : Emulated("\"$(command -v sw)\"");
  int code = RunCommand("cd / && PATH='" + root.path() + "bin' && " + start, &out);
  EXPECT_EQ(code, 1) << out;
  EXPECT_NE(out.find("  Unable to load the file: " + root.path() + "prog/STATWRD.DAT.\n"),
            std::string::npos)
      << out;
}

}  // namespace
}  // namespace warden
