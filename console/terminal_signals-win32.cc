// Windows has no terminal signals: the console's control handler
// (program_host-win32.cc) gives the console back when the window closes,
// and a change of the window's size comes as an input event, which the key
// source turns into a repaint (AskRepaint).
#include "console/terminal_signals.h"

#include <windows.h>

#include "host/win32_host.h"

namespace warden {

namespace {
volatile LONG g_repaint = 0;
}  // namespace

void InstallTerminalSignalHandlers() { InterlockedExchange(&g_repaint, 0); }
void RestoreSignalHandlers() {}

void AskRepaint() { InterlockedExchange(&g_repaint, 1); }

bool RepaintAsked() { return g_repaint != 0; }

bool TakeRepaint(bool* resized) {
  if (InterlockedExchange(&g_repaint, 0) == 0) return false;
  *resized = true;
  return true;
}

}  // namespace warden
