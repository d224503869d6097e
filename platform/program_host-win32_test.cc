// The console's Ctrl-C and Ctrl-Break on Windows: through the control
// handler, as the break flag and the event that wakes a wait for a key.
#include "platform/program_host.h"

#include <io.h>
#include <windows.h>

#include <thread>

#include <gtest/gtest.h>

#include "platform/key_decoder.h"
#include "platform/platform.h"
#include "platform/win32_host.h"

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

}  // namespace
}  // namespace warden
