// The console's Ctrl-C and Ctrl-Break on Windows: through the control
// handler, as the break flag and the event that wakes a wait for a key;
// its close, logoff and shutdown events as the ending signals.
#include "platform/program_host.h"

#include <io.h>
#include <windows.h>

#include <thread>

#include <gtest/gtest.h>

#include "console/key_decoder.h"
#include "host/win32_host.h"
#include "platform/platform.h"
#include "tests/test_support.h"

namespace warden {
namespace {

// (The handler is called as the system would, on a thread of its own:
// under Wine without a display no console can be made to send the event.)
TEST(ConsoleBreak, CtrlBreakSetsTheFlagAndWakesAWait) {
  ClearBreak();
  ResetEvent(BreakEvent());
  BOOL handled = FALSE;
  std::thread system([&] { handled = ConsoleControl(CTRL_BREAK_EVENT); });
  system.join();
  EXPECT_TRUE(handled);
  EXPECT_EQ(WaitForSingleObject(BreakEvent(), 0), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_TRUE(BreakRequested());
  // A wait for keys from a pipe is broken off.
  HANDLE read_end, write_end;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 0));
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(read_end), 0);
  FdByteSource source(fd);
  source.set_on_signal([] { return BreakRequested(); });
  KeyDecoder decoder(source);
  EXPECT_EQ(decoder.ReadKey(), ByteSource::kInterrupted);
  ClearBreak();
  ResetEvent(BreakEvent());
  CloseHandle(write_end);
  _close(fd);
  // Ctrl-C alike; a closing window is left to end the process.
  EXPECT_TRUE(ConsoleControl(CTRL_C_EVENT));
  EXPECT_TRUE(BreakRequested());
  ClearBreak();
  ResetEvent(BreakEvent());
  EXPECT_FALSE(ConsoleControl(CTRL_CLOSE_EVENT));
  EXPECT_FALSE(BreakRequested());
}

// After the test above, which finds the end events not yet taken. As SIGHUP
// and SIGTERM on POSIX: the run ends at its next console call, with 128 +
// the signal's number, and removes the locks it holds. (The handler then
// waits for the process to end, as the system would let it: here it is
// left waiting on its own thread.)
TEST(ConsoleEnd, CloseLogoffAndShutdownEndTheRunAtTheNextConsoleCall) {
  InstallEndSignalHandlers();
  struct Case {
    DWORD event;
    int code;
  } cases[] = {{CTRL_CLOSE_EVENT, 129}, {CTRL_LOGOFF_EVENT, 143}, {CTRL_SHUTDOWN_EVENT, 143}};
  for (const Case& c : cases) {
    ScratchDir dir;
    TestPlatform t(dir.path());
    ClearBreak();
    ResetEvent(BreakEvent());
    bool went_on = false;
    int code = t.platform.Run([&] {
      ASSERT_EQ(t.files.CreateLock(dir / "HELD.DAX"), 1);
      t.platform.Write("written");
      std::thread([event = c.event] { ConsoleControl(event); }).detach();
      while (!BreakRequested()) Sleep(1);
      went_on = true;  // nothing stops the run between console calls
      t.platform.Write(" never");
    });
    EXPECT_EQ(code, c.code) << c.event;
    EXPECT_TRUE(went_on) << c.event;
    EXPECT_EQ(ConsoleText(t.console), "written\n") << c.event;
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{}) << c.event;
    EXPECT_FALSE(BreakRequested());
  }
}

}  // namespace
}  // namespace warden
