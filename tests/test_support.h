// What the tests of platform/ and the rooms above share: a platform on the
// in-memory console at a fixed date, beside the helpers of the rooms below
// (tests/scratch_dir.h, tests/test_file_system.h).
#ifndef STATWARDEN_TESTS_TEST_SUPPORT_H_
#define STATWARDEN_TESTS_TEST_SUPPORT_H_

#include <string>

#include "files/files.h"
#include "platform/platform.h"
#include "tests/memory_console.h"
#include "tests/scratch_dir.h"
#include "tests/test_clock.h"
#include "tests/test_file_system.h"

namespace warden {

// A program's world at TestDate(): files (on the host's file system or on
// the one given), a console of the test's choice (the in-memory one, or one
// built on it that records or watches what it is shown), and an executable
// that lives in dir (its exe_path is dir + exe_name).
// Its clock's waits are counted, not slept.
template <class ConsoleType>
struct BasicTestPlatform {
  explicit BasicTestPlatform(const std::string& dir, const std::string& exe_name = "statwrd",
                             FileSystem& fs = TestFileSystem())
      : clock(TestDate()), files(fs, clock), platform(files, console, clock, dir + exe_name) {}
  FixedClock clock;
  Files files;
  ConsoleType console;
  Platform platform;
};
using TestPlatform = BasicTestPlatform<MemoryConsole>;

// The text of each line the console received, colour codes gone.
std::string ConsoleText(const MemoryConsole& console);

}  // namespace warden

#endif
