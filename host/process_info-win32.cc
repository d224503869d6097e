#include "host/process_info.h"

namespace warden {

// The holder of a Windows lock cannot be asked for (no call tells it), so
// no caller has a pid to describe.
bool DescribeProcess(long, ProcessInfo* info) {
  *info = ProcessInfo{};
  return false;
}

}  // namespace warden
