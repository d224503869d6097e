#include "host/break_flag.h"

#include <csignal>

namespace warden {

namespace {
volatile std::sig_atomic_t g_break = 0;
volatile std::sig_atomic_t g_end_signal = 0;  // the signal that asked for the end
}  // namespace

void RequestBreak() { g_break = 1; }
void RequestEndBySignal(int signal_number) {
  g_end_signal = signal_number;
  g_break = 1;
}
bool BreakRequested() { return g_break != 0; }
int EndSignalRequested() { return g_end_signal; }
void ClearBreak() {
  g_break = 0;
  g_end_signal = 0;
}

}  // namespace warden
