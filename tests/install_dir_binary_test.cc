// Both programs as installed from a package: the binaries in one directory,
// the installation named by STATWARDEN_DIR in another.
#include <filesystem>

#include <gtest/gtest.h>

#include "tests/installation.h"

namespace warden {
namespace {

class InstallDirBinaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeDir(in.root() + "bin");
    std::filesystem::copy_file(STATWRD_BIN, in.root() + "bin/statwrd");
    std::filesystem::copy_file(WARD_CFG_BIN, in.root() + "bin/ward-cfg");
    in.WriteTemplate("1warned\r\n");
    WriteCheater();
  }
  void WriteCheater() {
    TestPlayer p;
    p.name = "Ann";
    p.hit_points_max = 51;
    in.WritePlayers({p});
  }
  // Runs a command in the scratch root with standard error apart.
  int Run(const std::string& command, std::string* out, std::string* err) {
    int code = RunCommand("cd " + in.root() + " && " + command + " 2>" + in.root() + "err", out);
    *err = ReadFile(in.root() + "err");
    unlink((in.root() + "err").c_str());
    return code;
  }
  // The ProgramDir field of the settings file in prog/.
  std::string StoredProgramDir() {
    std::string bytes = ReadFile(in.prog() + "STATWRD.DAT");
    return bytes.substr(513, static_cast<unsigned char>(bytes[512]));
  }
  Installation in;
};

TEST_F(InstallDirBinaryTest, TheCheckerWorksInTheNamedDirectory) {
  in.WriteSettings();
  for (const std::string& dir : {in.prog(), std::string("prog"), std::string("./prog/")}) {
    WriteCheater();
    std::string out, err;
    ASSERT_EQ(Run("STATWARDEN_DIR=" + dir + " " + Emulated("bin/statwrd"), &out, &err), 0)
        << dir << out << err;
    EXPECT_EQ(err, "") << dir;
    EXPECT_NE(out.find("Total Violations:   1"), std::string::npos) << dir << out;
    EXPECT_TRUE(Exists(in.game() + "MAIL0.DAT")) << dir;
    unlink((in.game() + "MAIL0.DAT").c_str());
    // Saved with today's date where it was read, the run's undo journal
    // there too, nothing beside the programs.
    EXPECT_EQ(StoredProgramDir(), in.prog()) << dir;
    EXPECT_EQ(Entries(in.root() + "bin"), (std::vector<std::string>{"statwrd", "ward-cfg"}));
    EXPECT_EQ(Entries(in.prog()),
              (std::vector<std::string>{"STATWRD.DAT", "STATWRD.RUN", "WARNMSG.DAT", "undo"}));
  }
}

TEST_F(InstallDirBinaryTest, TheEditorCreatesItsSettingsInTheNamedDirectory) {
  std::string out, err;
  ASSERT_EQ(Run("printf Q | STATWARDEN_DIR=prog " + Emulated("bin/ward-cfg"), &out, &err), 0)
      << out << err;
  // A new file's game directory is the DOS one, which is to be set first.
  EXPECT_EQ(err,
            "ward-cfg: the game directory C:\\LORD\\ does not exist (saved as typed); statwrd "
            "needs the directory that holds the game's PLAYER.DAT\n");
  EXPECT_EQ(ReadFile(in.prog() + "STATWRD.DAT").size(), static_cast<size_t>(kSettingsSize));
  EXPECT_EQ(StoredProgramDir(), in.prog());
  EXPECT_EQ(Entries(in.root() + "bin"), (std::vector<std::string>{"statwrd", "ward-cfg"}));
}

TEST_F(InstallDirBinaryTest, ADirectoryThatIsNotThereStopsBothBeforeAnyFileIsTouched) {
  in.WriteSettings();
  std::string settings = ReadFile(in.prog() + "STATWRD.DAT");
  std::string players = ReadFile(in.game() + "PLAYER.DAT");
  for (std::string program : {"statwrd", "ward-cfg"}) {
    std::string out, err;
    EXPECT_EQ(Run("printf Q | STATWARDEN_DIR=missing " + Emulated("bin/" + program), &out, &err), 1)
        << program;
    EXPECT_EQ(out, "") << program;
    EXPECT_EQ(err, program + ": STATWARDEN_DIR=missing: No such file or directory\n") << program;
  }
  EXPECT_EQ(ReadFile(in.prog() + "STATWRD.DAT"), settings);
  EXPECT_EQ(ReadFile(in.game() + "PLAYER.DAT"), players);
  EXPECT_EQ(Entries(in.root()), (std::vector<std::string>{"bin", "game", "logs", "prog"}));
  EXPECT_EQ(Entries(in.game()), (std::vector<std::string>{"PLAYER.DAT"}));
}

}  // namespace
}  // namespace warden
