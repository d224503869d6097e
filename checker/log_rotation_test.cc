// statwrd --rotate-log, in-process on real files in a scratch
// installation: what each log becomes, what the settings refuse, a rename
// that fails. (A rotation while a run writes the log, by the built
// programs: tests/rotate_log_binary-posix_test.cc.)
#include "checker/log_rotation.h"

#include <cstring>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "tests/faulty_file_system.h"
#include "files/dos_names.h"
#include "tests/installation.h"

namespace warden {
namespace {

using Logs = std::map<std::string, std::string>;

class LogRotationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    in.TurnOnLogAndNews();
    in.WriteSettings();
  }
  void Lay(const Logs& logs) {
    for (const auto& [name, bytes] : logs) WriteFile(in.logs() + name, bytes);
  }
  Logs Found() {
    Logs found;
    for (const std::string& name : Entries(in.logs())) found[name] = ReadFile(in.logs() + name);
    return found;
  }
  Installation in;
};

TEST_F(LogRotationTest, EachLogMovesUpByOneAndTheEighthGoes) {
  Logs before = {{"STATWRD.LOG", "this week\r\n"}};
  for (int n = 1; n <= 8; ++n) before["STATWRD.LOG." + std::to_string(n)] = std::to_string(n);
  Lay(before);
  EXPECT_EQ(in.RotateLog(), 0) << in.Errors();
  Logs after = {{"STATWRD.LOG.1", "this week\r\n"}};
  for (int n = 2; n <= 8; ++n) after["STATWRD.LOG." + std::to_string(n)] = std::to_string(n - 1);
  // No new log (the next run makes it), no lock left.
  EXPECT_EQ(Found(), after);
  EXPECT_EQ(Slashes(in.Lines()),
            Slashes("Rotated " + in.logs() +
                    "STATWRD.LOG to STATWRD.LOG.1; 7 older logs moved up by one, the oldest now "
                    "STATWRD.LOG.8 (8 are kept). The next run makes a new STATWRD.LOG.\n"));
  EXPECT_EQ(in.Errors(), "");
}

TEST_F(LogRotationTest, WhatTheLogsAndTheSettingsMake) {
  struct Case {
    const char* what;
    bool log_on;
    const char* log_path;  // nullptr: the installation's logs/
    Logs before, after;
    int code;
    std::string out, err;  // parts of standard output and error
  } cases[] = {
      {"the first rotation",
       true,
       nullptr,
       {{"STATWRD.LOG", "a"}},
       {{"STATWRD.LOG.1", "a"}},
       0,
       "STATWRD.LOG to STATWRD.LOG.1; there was no older log (8 are kept)",
       ""},
      {"gaps stay gaps",
       true,
       nullptr,
       {{"STATWRD.LOG", "a"}, {"STATWRD.LOG.1", "b"}, {"STATWRD.LOG.3", "c"}},
       {{"STATWRD.LOG.1", "a"}, {"STATWRD.LOG.2", "b"}, {"STATWRD.LOG.4", "c"}},
       0,
       "; 2 older logs moved up by one, the oldest now STATWRD.LOG.4 (",
       ""},
      // Names of any letter case are the same names: the oldest is
      // replaced in its own spelling, never kept beside the new one.
      {"other spellings",
       true,
       nullptr,
       {{"statwrd.log", "a"}, {"STATWRD.LOG.7", "g"}, {"statwrd.log.8", "h"}},
       {{"STATWRD.LOG.1", "a"}, {"statwrd.log.8", "g"}},
       0,
       "statwrd.log to STATWRD.LOG.1; 1 older log moved up by one, the oldest now STATWRD.LOG.8",
       ""},
      {"no log yet",
       true,
       nullptr,
       {{"STATWRD.LOG.1", "b"}},
       {{"STATWRD.LOG.1", "b"}},
       0,
       "STATWRD.LOG: nothing to rotate.",
       ""},
      {"logging off",
       false,
       nullptr,
       {{"STATWRD.LOG", "a"}},
       {{"STATWRD.LOG", "a"}},
       1,
       "",
       "statwrd: no log to rotate: logging is off in the settings"},
      {"no log directory",
       true,
       "",
       {{"STATWRD.LOG", "a"}},
       {{"STATWRD.LOG", "a"}},
       1,
       "",
       "statwrd: no log to rotate: the settings give STATWRD.LOG no directory"},
  };
  for (const Case& c : cases) {
    Installation here;
    here.TurnOnLogAndNews();
    here.settings.LogEnabled() = c.log_on ? 1 : 0;
    if (c.log_path) here.settings.SetLogPath(c.log_path);
    here.WriteSettings();
    for (const auto& [name, bytes] : c.before) WriteFile(here.logs() + name, bytes);
    EXPECT_EQ(here.RotateLog(), c.code) << c.what << ": " << here.Errors();
    Logs found;
    for (const std::string& name : Entries(here.logs())) found[name] = ReadFile(here.logs() + name);
    EXPECT_EQ(found, c.after) << c.what;
    std::string out = Slashes(here.Lines()), err = Slashes(here.Errors());
    std::string want = Slashes(c.out);
#ifdef _WIN32
    // Where names ignore case a file is named by the spelling asked for.
    out = UpperName(out);
    want = UpperName(want);
#endif
    EXPECT_NE(out.find(want), std::string::npos) << c.what << ": " << out;
    if (c.err.empty()) EXPECT_EQ(err, "") << c.what;
    else EXPECT_EQ(err.rfind(Slashes(c.err), 0), 0u) << c.what << ": " << err;
  }
}

// A rename that fails stops the rotation with its run-time error and the
// line that says which; every log is still there under one name or the
// other, and the lock is gone.
TEST_F(LogRotationTest, ARenameThatFailsLosesNoLog) {
  Lay({{"STATWRD.LOG", "a"}, {"STATWRD.LOG.1", "b"}});
  FaultyFileSystem faulty(TestFileSystem());
  FaultyFileSystem::Fault fault;
  fault.op = FaultyFileSystem::Op::kRename;
  fault.name_part = "STATWRD.LOG.1";  // the log's own rename
  fault.error = EACCES;
  faulty.Inject(fault);
  in.UseFileSystem(faulty);
  EXPECT_EQ(in.RotateLog(), 5);
  EXPECT_EQ(faulty.injected(), 1);
  EXPECT_EQ(Found(), (Logs{{"STATWRD.LOG", "a"}, {"STATWRD.LOG.2", "b"}}));
  EXPECT_EQ(Slashes(in.Errors()), Slashes("statwrd: cannot rename " + in.logs() +
                                          "STATWRD.LOG: " + strerror(EACCES) + " (error 5)\n"));
  in.NewPlatform();  // off the fault wrapper before it goes
}

}  // namespace
}  // namespace warden
