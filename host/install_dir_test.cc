/*
 * Checks the order of the three sources, the spelling of the resulting path and the error
 * messages, with "/" between the parts. Most tests hand all inputs to FindInstallDirFrom, so
 * neither the real environment nor the build changes their outcome; the last one goes through
 * FindInstallDir and sets the real variable. Named directories are made in a scratch directory,
 * while the program paths are made up, since the rule only cuts them.
 */
#include "host/install_dir.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/scratch_dir.h"

namespace warden {
namespace {

// Runs the body in dir as the current directory.
template <typename Body>
void InDirectory(const std::string& dir, Body body) {
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  body();
  // Reached even when an ASSERT in the body fails, as that returns from the body alone; an
  // exception would skip it and leave later tests in dir.
  ASSERT_EQ(chdir(here), 0);
}

// Whatever number of slashes the value ends with, the path ends with one: env + "//" gives env +
// "/", and the root stays "/".
TEST(FindInstallDir, InOrderTheEnvironmentTheBuiltInDirectoryTheProgramsOwn) {
  ScratchDir root;
  MakeDir(root / "env");
  MakeDir(root / "built");
  const std::string env = root / "env", built = root / "built";
  struct Case {
    const char* name;
    // Tells a variable that is not set from one set to nothing, which the string alone cannot.
    bool env_set;
    std::string env, built_in, exe, path, source;
  } cases[] = {
      {"env wins", true, env, built, "/srv/bbs/statwrd", env + "/", "STATWARDEN_DIR"},
      {"env with its slash", true, env + "/", "", "/srv/bbs/statwrd", env + "/", "STATWARDEN_DIR"},
      {"env with slashes", true, env + "//", "", "/x/statwrd", env + "/", "STATWARDEN_DIR"},
      {"env root", true, "/", "", "/x/statwrd", "/", "STATWARDEN_DIR"},
      {"built in", false, "", built, "/srv/bbs/statwrd", built + "/", "built in"},
      {"own directory", false, "", "", "/srv/My BBS/ward-cfg", "/srv/My BBS/",
       "the program's own directory"},
      {"own directory at the root", false, "", "", "/statwrd", "/", "the program's own directory"},
      {"own path unknown", false, "", "", "", "", "the program's own directory"},
  };
  for (const Case& c : cases) {
    InstallDir d = FindInstallDirFrom(c.env_set ? c.env.c_str() : nullptr, c.built_in, c.exe);
    EXPECT_EQ(d.path, c.path) << c.name;
    EXPECT_EQ(d.source, c.source) << c.name;
    EXPECT_EQ(d.error, "") << c.name;
  }
}

TEST(FindInstallDir, ARelativeValueIsTakenFromTheCurrentDirectory) {
  ScratchDir root;
  MakeDir(root / "bbs");
  MakeDir(root / "bbs/sw");
  std::string real = root.path();
  {
    char buf[4096];
    ASSERT_NE(realpath(root.path().c_str(), buf), nullptr);
    real = std::string(buf) + "/";  // getcwd reports the resolved name
  }
  struct Case {
    const char* env;
    std::string path;
  } cases[] = {
      {"bbs", real + "bbs/"}, {"bbs/sw/", real + "bbs/sw/"}, {"./bbs", real + "bbs/"}, {".", real},
      {"./", real},
  };
  // The lookup has to run inside the body, where root is the current directory; "/elsewhere" does
  // not exist for the test and would show up in source if it were used.
  InDirectory(root.path(), [&] {
    for (const Case& c : cases) {
      InstallDir d = FindInstallDirFrom(c.env, "/elsewhere", "/usr/bin/statwrd");
      EXPECT_EQ(d.path, c.path) << c.env;
      EXPECT_EQ(d.source, "STATWARDEN_DIR") << c.env;
      EXPECT_EQ(d.error, "") << c.env;
    }
  });
}

TEST(FindInstallDir, ADirectoryThatIsNotThereIsAOneLineMessage) {
  ScratchDir root;
  WriteFile(root / "file", "x");
  MakeDir(root / "there");
  const std::string missing = root / "missing";
  struct Case {
    bool env_set;
    std::string env, built_in, error;
  } cases[] = {
      {true, missing, "", "statwrd: STATWARDEN_DIR=" + missing + ": No such file or directory"},
      {true, root / "file", "", "statwrd: STATWARDEN_DIR=" + root / "file" + ": Not a directory"},
      // A missing directory in the environment does not fall back to another.
      {true, missing, root / "there",
       "statwrd: STATWARDEN_DIR=" + missing + ": No such file or directory"},
      {true, "", root / "there",
       "statwrd: STATWARDEN_DIR is set but empty; unset it or name a directory"},
      {false, "", missing,
       "statwrd: the built-in directory " + missing + ": No such file or directory"},
  };
  for (const Case& c : cases) {
    InstallDir d =
        FindInstallDirFrom(c.env_set ? c.env.c_str() : nullptr, c.built_in, "/usr/bin/statwrd");
    EXPECT_EQ(d.error, c.error) << c.env;
    EXPECT_EQ(d.error.find('\n'), std::string::npos);
  }
  // Nothing was made.
  EXPECT_EQ(Entries(root.path()), (std::vector<std::string>{"file", "there"}));
}

TEST(FindInstallDir, ANameTheSettingsFileCannotKeepIsRefused) {
  // One slash, 253 letters and the slash before the name make 255 characters, the longest allowed;
  // one letter more makes 256. The directory need not exist, as the program's own is not looked
  // up.
  std::string exe = "/" + std::string(kMaxInstallDirLength - 2, 'd') + "/statwrd";
  EXPECT_EQ(FindInstallDirFrom(nullptr, "", exe).error, "");
  exe = "/" + std::string(kMaxInstallDirLength - 1, 'd') + "/statwrd";
  InstallDir d = FindInstallDirFrom(nullptr, "", exe);
  EXPECT_NE(d.error.find("is longer than 255 characters"), std::string::npos) << d.error;
}

TEST(FindInstallDir, TheProcessEnvironmentAndTheBuild) {
  ScratchDir root;
  const char* old = getenv("STATWARDEN_DIR");
  // Copied before setenv, which may invalidate the pointer getenv gave.
  std::string saved = old ? old : "";
  setenv("STATWARDEN_DIR", root.path().c_str(), 1);
  InstallDir d = FindInstallDir("/usr/bin/statwrd");
  EXPECT_EQ(d.path, root.path());
  EXPECT_EQ(d.source, "STATWARDEN_DIR");
  unsetenv("STATWARDEN_DIR");
  d = FindInstallDir("/opt/sw/statwrd");
  // A build with a fixed directory may name one this machine lacks, so only the source is checked
  // then: it is filled in even when there is an error.
  if (std::string(BuiltInInstallDir()).empty()) {
    EXPECT_EQ(d.path, "/opt/sw/");
    EXPECT_EQ(d.source, "the program's own directory");
  } else {
    EXPECT_EQ(d.source, "built in");
  }
  if (old) setenv("STATWARDEN_DIR", saved.c_str(), 1);
}

}  // namespace
}  // namespace warden
