// The installation directory with Windows paths: "\" or "/" between the
// parts, a drive letter, the program's name without ".exe".
#include "host/install_dir.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "tests/scratch_dir.h"

namespace warden {
namespace {

// The first case gives both an environment value and a built-in directory, so it passes only if
// the environment goes first. The named directories are made because DirectoryProblem looks for
// them. The program's own directory is only cut out of its path, so "C:\My BBS\SW\" need not
// exist.
TEST(FindInstallDirOnWindows, EnvironmentBuiltInOwnDirectoryInTheirOrder) {
  ScratchDir root;
  MakeDir(root / "env");
  MakeDir(root / "built");
  // The table below keeps pointers into env and env_slash, so both strings must outlive it.
  const std::string env = root / "env", env_slash = env + "/", built = root / "built";
  struct Case {
    const char* name;
    const char* env;  // null: not set
    std::string built_in, exe, path, source;
  } cases[] = {
      {"env wins", env.c_str(), built, "C:\\BBS\\statwrd.exe", env + "\\", "STATWARDEN_DIR"},
      {"env with a slash", env_slash.c_str(), "", "C:\\BBS\\statwrd.exe", env + "\\",
       "STATWARDEN_DIR"},
      {"built in", nullptr, built, "C:\\BBS\\statwrd.exe", built + "\\", "built in"},
      {"own directory", nullptr, "", "C:\\My BBS\\SW\\ward-cfg.exe", "C:\\My BBS\\SW\\",
       "the program's own directory"},
      {"own directory at the root", nullptr, "", "D:\\statwrd.exe", "D:\\",
       "the program's own directory"},
  };
  for (const Case& c : cases) {
    InstallDir d = FindInstallDirFrom(c.env, c.built_in, c.exe);
    EXPECT_EQ(d.path, c.path) << c.name;
    EXPECT_EQ(d.source, c.source) << c.name;
    EXPECT_EQ(d.error, "") << c.name;
  }
}

TEST(FindInstallDirOnWindows, ARelativeValueIsTakenFromTheCurrentDirectory) {
  ScratchDir root;
  MakeDir(root / "sw");
  std::filesystem::path here = std::filesystem::current_path();
  std::filesystem::current_path(root.path());
  std::string current = std::filesystem::current_path().string();
  InstallDir dot = FindInstallDirFrom(".\\sw", "", "C:\\BBS\\statwrd.exe");
  InstallDir plain = FindInstallDirFrom("sw/", "", "C:\\BBS\\statwrd.exe");
  // The current directory belongs to the whole process. It is put back before root goes out of
  // scope, since Windows does not remove a directory that is a process's current one.
  std::filesystem::current_path(here);
  EXPECT_EQ(dot.path, current + "\\sw\\");
  EXPECT_EQ(plain.path, current + "\\sw\\");
  EXPECT_EQ(dot.error + plain.error, "");
}

TEST(FindInstallDirOnWindows, AnUnusableDirectoryIsOneLineNamingTheProgram) {
  ScratchDir root;
  WriteFile(root / "file", "");
  struct Case {
    std::string value, error;
  } cases[] = {
      {root / "none", "statwrd: STATWARDEN_DIR=" + root.path() + "none: No such file or directory"},
      {root / "file", "statwrd: STATWARDEN_DIR=" + root.path() + "file: Not a directory"},
      {"", "statwrd: STATWARDEN_DIR is set but empty; unset it or name a directory"},
  };
  // c_str() is not null even for the empty value, so that case counts as set and is refused before
  // AbsoluteDir is asked.
  for (const Case& c : cases)
    EXPECT_EQ(FindInstallDirFrom(c.value.c_str(), "", "C:\\BBS\\statwrd.exe").error, c.error)
        << c.value;
}

}  // namespace
}  // namespace warden
