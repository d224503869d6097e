// The built programs as Windows processes: statwrd.exe with its output
// redirected, sharing a lock with another program, taking over a stale one;
// ward-cfg.exe scripted, its keys from a file or a pipe.
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/installation.h"

namespace warden {
namespace {

// A handle the child inherits.
HANDLE Inheritable(const std::string& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                     disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Starts exe with args in dir, standard input from in (NUL when empty),
// standard output and error to out. The process handle, or null.
HANDLE Start(const std::string& exe, const std::string& dir, HANDLE in, const std::string& out,
             const std::string& args = "") {
  HANDLE null_in = INVALID_HANDLE_VALUE;
  if (!in) in = null_in = Inheritable("NUL", GENERIC_READ, OPEN_EXISTING);
  HANDLE to = Inheritable(out, GENERIC_WRITE, CREATE_ALWAYS);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = to;
  startup.hStdError = to;
  PROCESS_INFORMATION child{};
  std::string command = "\"" + exe + "\"" + (args.empty() ? "" : " " + args);
  bool started = CreateProcessA(exe.c_str(), command.data(), nullptr, nullptr, TRUE,
                                CREATE_NO_WINDOW, nullptr, dir.c_str(), &startup, &child);
  CloseHandle(to);
  if (null_in != INVALID_HANDLE_VALUE) CloseHandle(null_in);
  if (!started) return nullptr;
  CloseHandle(child.hThread);
  return child.hProcess;
}

// Waits for the end of the process; its exit code, or -1 after a minute.
int Finish(HANDLE process) {
  if (!process) return -2;
  DWORD code = 0;
  bool ended = WaitForSingleObject(process, 60000) == WAIT_OBJECT_0;
  if (!ended) TerminateProcess(process, 1);
  GetExitCodeProcess(process, &code);
  CloseHandle(process);
  return ended ? static_cast<int>(code) : -1;
}

std::string Line(const std::string& text, int number) {  // 1-based
  std::istringstream lines(text);
  std::string line;
  for (int i = 0; i < number && std::getline(lines, line); ++i) {
  }
  return line;
}

// A program's file and its current directory stay in use for a moment
// after its process ends: the scratch directory is removed once it can be.
void RemoveWhenFree(const std::string& dir) {
  for (int i = 0; i < 100; ++i) {
    std::error_code error;
    std::filesystem::remove_all(dir, error);
    if (!std::filesystem::exists(dir, error)) return;
    Sleep(20);
  }
  ADD_FAILURE() << dir << " stays in use";
}

int Le16(const std::string& bytes, size_t offset) {
  if (bytes.size() < offset + 2) return -1;
  return static_cast<int16_t>(static_cast<uint8_t>(bytes[offset]) |
                              static_cast<uint8_t>(bytes[offset + 1]) << 8);
}

class StatwrdProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::copy_file(STATWRD_BIN, exe());
    in.WriteSettings();
    in.WriteTemplate("1warned\r\n");
    // A second, plain player: a file whose only record has a control byte
    // in its name is not taken for the game's.
    in.WritePlayers({Over(), TestPlayer()});
  }
  void TearDown() override { RemoveWhenFree(in.root()); }
  static TestPlayer Over() {
    TestPlayer p;
    p.name = "Ann\x01";
    p.hit_points_max = 51;
    return p;
  }
  std::string exe() const { return in.prog() + "statwrd.exe"; }
  HANDLE StartChecker() { return Start(exe(), in.root(), nullptr, in.root() + "out.txt"); }
  std::string Output() const { return ReadFile(in.root() + "out.txt"); }
  std::string Fixed() const {
    TestPlayer p = Over();
    p.hit_points_max = 50;
    p.hit_points = 50;
    return PlayerBytes(p) + PlayerBytes(TestPlayer());
  }
  Installation in;
};

TEST_F(StatwrdProcessTest, PlainUtf8TextWhenOutputIsRedirected) {
  ASSERT_EQ(Finish(StartChecker()), 0) << Output();
  std::string top = "┌" + [] {
    std::string s;
    for (int i = 0; i < 77; ++i) s += "─";
    return s;
  }() + "┐";
  std::string bottom = "└" + top.substr(3, 77 * 3) + "┘";
  EXPECT_EQ(
      Output(),
      "STATWARDEN v1.5 [01/13/96]  \n" + top +
          "\n│ PLAYER #│             PLAYERS NAME │  LEVEL  │ BEFORE       │ AFTER         │\n" +
          bottom +
          "\n │PN#:   0│NAME:                 Ann☺│LEVEL:  1│MAX_HIT:    51│ALLOWED:    50│\n" +
          top + "\n│ Total Violations:   1" + std::string(55, ' ') + "│\n" + bottom + "\n\n");
  EXPECT_FALSE(Exists(in.game() + "PLAYER.DAX"));
}

TEST_F(StatwrdProcessTest, ExitCodesAndTheRunTimeErrorReport) {
  ASSERT_TRUE(DeleteFileA((in.prog() + "STATWRD.DAT").c_str()));
  EXPECT_EQ(Finish(StartChecker()), 1) << Output();
  WriteFile(in.prog() + "STATWRD.DAT", "");
  EXPECT_EQ(Finish(StartChecker()), 100);
  // The report, then (standard error, here the same file) what failed.
  EXPECT_EQ(Output(),
            "STATWARDEN v1.5 [01/13/96]  Runtime error 100 at 0000:0000.\n"
            "statwrd: cannot read " +
                in.prog().substr(0, in.prog().size() - 1) +
                "\\STATWRD.DAT: the file ends within a record (error 100)\n");
}

TEST_F(StatwrdProcessTest, AnswersItsArgumentsBeforeTouchingAFile) {
  std::string before = ReadFile(in.game() + "PLAYER.DAT");
  struct Case {
    const char* args;
    int code;
    std::string output;
  } cases[] = {
      {"--version", 0, "statwrd 1.5\n"},
      {"--bogus", 2, "statwrd: unknown argument '--bogus'; try --help\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Finish(Start(exe(), in.root(), nullptr, in.root() + "out.txt", c.args)), c.code)
        << c.args;
    EXPECT_EQ(Output(), c.output) << c.args;
    EXPECT_EQ(ReadFile(in.game() + "PLAYER.DAT"), before) << c.args;
  }
}

// STATWARDEN_DIR names the installation; one that names nothing stops the
// program before any file is touched.
TEST_F(StatwrdProcessTest, TheInstallationDirectoryFromTheEnvironment) {
  std::string before = ReadFile(in.game() + "PLAYER.DAT");
  std::string sw = in.root() + "sw";
  MakeDir(sw);
  for (const char* name : {"STATWRD.DAT", "WARNMSG.DAT"})
    ASSERT_TRUE(MoveFileA((in.prog() + name).c_str(), (sw + "\\" + name).c_str())) << name;
  SetEnvironment("STATWARDEN_DIR", in.root() + "none");
  int missing = Finish(StartChecker());
  std::string missing_output = Output();
  // Set with "/": Windows takes either separator.
  SetEnvironment("STATWARDEN_DIR", in.root() + "sw/");
  int found = Finish(StartChecker());
  UnsetEnvironment("STATWARDEN_DIR");
  EXPECT_EQ(missing, 1) << missing_output;
  EXPECT_EQ(missing_output,
            "statwrd: STATWARDEN_DIR=" + in.root() + "none: No such file or directory\n");
  EXPECT_EQ(found, 0) << Output();
  EXPECT_EQ(ReadFile(in.game() + "PLAYER.DAT"), Fixed());
  EXPECT_NE(ReadFile(sw + "\\STATWRD.DAT"), "");  // dated by the run
  EXPECT_FALSE(Exists(in.prog() + "STATWRD.DAT"));
}

TEST_F(StatwrdProcessTest, WaitsWhileAnotherProgramHoldsTheLock) {
  std::string before = ReadFile(in.game() + "PLAYER.DAT");
  SystemClock clock;
  Files game(TestFileSystem(), clock);  // the game, holding the player file
  ASSERT_EQ(game.CreateLock(in.game() + "PLAYER.DAX"), 1);
  HANDLE checker = StartChecker();
  ASSERT_TRUE(checker);
  Sleep(250);  // five polls: not yet stale
  EXPECT_EQ(WaitForSingleObject(checker, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(ReadFile(in.game() + "PLAYER.DAT"), before);
  game.RemoveLock(in.game() + "PLAYER.DAX");
  EXPECT_EQ(Finish(checker), 0) << Output();
  EXPECT_EQ(ReadFile(in.game() + "PLAYER.DAT"), Fixed());
  EXPECT_FALSE(Exists(in.game() + "PLAYER.DAX"));
}

TEST_F(StatwrdProcessTest, TakesOverAStaleLockAndLeavesNone) {
  // Left by a program that died holding it: the file alone, no handle
  // open and no OS lock on it (the system dropped both with the program).
  WriteFile(in.game() + "PLAYER.DAX", "");
  EXPECT_EQ(Finish(StartChecker()), 0) << Output();
  EXPECT_EQ(ReadFile(in.game() + "PLAYER.DAT"), Fixed());
  EXPECT_FALSE(Exists(in.game() + "PLAYER.DAX"));
}

class WardCfgProcessTest : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::copy_file(WARD_CFG_BIN, exe()); }
  void TearDown() override { RemoveWhenFree(dir.path()); }
  std::string exe() const { return dir / "ward-cfg.exe"; }
  // Runs the editor with keys from a file (or a pipe); its exit code.
  int Run(const std::string& keys, bool through_pipe = false) {
    HANDLE keys_in = nullptr, write_end = nullptr;
    if (through_pipe) {
      SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
      if (!CreatePipe(&keys_in, &write_end, &inherit, 0)) return -3;
      SetHandleInformation(write_end, HANDLE_FLAG_INHERIT, 0);
    } else {
      WriteFile(dir / "keys", keys);
      keys_in = Inheritable(dir / "keys", GENERIC_READ, OPEN_EXISTING);
    }
    HANDLE editor = Start(exe(), dir.path(), keys_in, dir / "out");
    CloseHandle(keys_in);
    if (write_end) {
      Sleep(100);  // the keys come late, as from a slow pipe
      DWORD written = 0;
      ::WriteFile(write_end, keys.data(), static_cast<DWORD>(keys.size()), &written, nullptr);
      CloseHandle(write_end);
    }
    int code = Finish(editor);
    out = ReadFile(dir / "out");
    return code;
  }
  std::string Settings() const { return ReadFile(dir / "STATWRD.DAT"); }
  ScratchDir dir;
  std::string out;
};

TEST_F(WardCfgProcessTest, ScriptedKeysEditSaveAndPrintTheFinalScreen) {
  ASSERT_EQ(Run("2\x1bOS1 120\rqQ"), 0) << out;
  // The screen's 25 lines, then, from standard error, what the save says
  // of the new file's game directory.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 26) << out;
  EXPECT_EQ(Line(out, 26).rfind("ward-cfg: the game directory C:\\LORD\\ does not exist", 0), 0u)
      << out;
  EXPECT_EQ(Line(out, 3), "    STATWARDEN v1.5");
  EXPECT_EQ(Line(out, 10), "    [1,2,3] Edit, [Q] to quit:");
  EXPECT_EQ(Le16(Settings(), 4636), 120);
}

TEST_F(WardCfgProcessTest, TheEndOfTheKeysIsCtrlC) {
  ASSERT_EQ(Run("2\x1b[[D15"), 255) << out;
  EXPECT_EQ(Line(out, 5), "              EDITING LEVEL: 2");
  EXPECT_EQ(Line(out, 7), "    [1]  MAX Hit Points: 5^C");
  EXPECT_EQ(Le16(Settings(), 4636), 75);
}

TEST_F(WardCfgProcessTest, KeysFromAPipeTypedUtf8BecomesCp437) {
  ASSERT_EQ(Run("30\xe2\x95\x90\xe2\x95\xacx\x1b[D\r", true), 255) << out;
  EXPECT_EQ(Line(out, 5), "    [0]  Exempt Player  #1: ═╬x");  // Left types nothing
}

}  // namespace
}  // namespace warden
