/*
 * Describes a process from the text files of Linux's /proc. Its stat file decides whether the
 * process is there at all; after that, a part that cannot be read is left unset and the call still
 * succeeds. The start is worked out last, from ticks since boot plus the boot time.
 */
#include "host/process_info.h"

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace warden {

namespace {

std::string ReadSmallFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The boot time in seconds since 1970, from the "btime" line of /proc/stat.
bool BootTime(long long* seconds) {
  std::istringstream stat(ReadSmallFile("/proc/stat"));
  std::string key;
  while (stat >> key) {
    if (key == "btime") return static_cast<bool>(stat >> *seconds);
    // Drops the rest of the line, so that the next word read is again a line's key.
    stat.ignore(1 << 20, '\n');
  }
  return false;
}

}  // namespace

bool DescribeProcess(long pid, ProcessInfo* info) {
  *info = ProcessInfo{};
  std::string dir = "/proc/" + std::to_string(pid) + "/";
  std::string stat = ReadSmallFile(dir + "stat");
  if (stat.empty()) return false;
  info->name = ReadSmallFile(dir + "comm");
  while (!info->name.empty() && info->name.back() == '\n') info->name.pop_back();
  // "PID (NAME) STATE ...": the name may hold spaces and parentheses, so
  // the fields are counted after its last ")"; the start is field 22.
  size_t close = stat.rfind(')');
  if (close == std::string::npos) return true;
  std::istringstream fields(stat.substr(close + 1));
  std::string field;
  // The first field after the ")" is number 3, so this reads 3 to 21 and leaves 22 next.
  for (int number = 3; number < 22 && fields >> field; ++number) {
  }
  unsigned long long ticks = 0;
  long long boot = 0;
  long per_second = sysconf(_SC_CLK_TCK);
  if (!(fields >> ticks) || per_second <= 0 || !BootTime(&boot)) return true;
  // With 100 ticks a second, 12345 ticks are 123 seconds after boot; the fraction is dropped.
  time_t started = static_cast<time_t>(boot + static_cast<long long>(ticks / per_second));
  struct tm local;
  if (!localtime_r(&started, &local)) return true;
  info->start.year = local.tm_year + 1900;
  info->start.month = local.tm_mon + 1;
  info->start.day = local.tm_mday;
  info->start.day_of_week = local.tm_wday;
  info->start.hour = local.tm_hour;
  info->start.minute = local.tm_min;
  info->start.second = local.tm_sec;
  info->start_known = true;
  return true;
}

}  // namespace warden
