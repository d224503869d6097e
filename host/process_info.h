// What the system tells of another running process, for a message that
// names the program we wait for: its name and when it started.
#ifndef STATWARDEN_HOST_PROCESS_INFO_H_
#define STATWARDEN_HOST_PROCESS_INFO_H_

#include <string>

#include "host/clock.h"

namespace warden {

struct ProcessInfo {
  std::string name;  // "statwrd"; "" when it cannot be read
  bool start_known = false;
  DateTime start;  // local time
};

// Linux: /proc/PID/comm, and the start from /proc/PID/stat (clock ticks
// after boot) and /proc/stat's btime. False when no such process can be
// seen (it ended, or the host cannot tell: Windows is asked only for the
// name, by its image).
bool DescribeProcess(long pid, ProcessInfo* info);

}  // namespace warden

#endif
