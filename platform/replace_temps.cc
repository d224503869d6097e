#include "platform/replace_temps.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos_names.h"

namespace warden {

namespace {

constexpr int kTempSuffix = 6;            // what mkstemp puts in place of XXXXXX
constexpr time_t kOldEnoughSeconds = 60;  // no save takes this long

bool IsTempName(const std::string& name, const std::string& prefix) {
  if (name.size() != prefix.size() + kTempSuffix || name.compare(0, prefix.size(), prefix) != 0)
    return false;
  for (size_t i = prefix.size(); i < name.size(); ++i) {
    char c = name[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

}  // namespace

std::string ReplaceTempPattern(const std::string& base) { return "." + base + ".XXXXXX"; }

int RemoveStaleReplaceTemps(const std::string& host_path, time_t now) {
  std::string dir, base;
  SplitHostPath(host_path, &dir, &base);
  if (base.empty()) return 0;
  std::string prefix = ReplaceTempPattern(base);
  prefix.resize(prefix.size() - kTempSuffix);
  DIR* listing = opendir(dir.empty() ? "." : dir.c_str());
  if (!listing) return 0;
  int removed = 0;
  // Names and ages are taken relative to the open directory, so a
  // directory renamed meanwhile cannot send the deletes elsewhere.
  int dir_fd = dirfd(listing);
  while (dirent* entry = readdir(listing)) {
    std::string name = entry->d_name;
    if (!IsTempName(name, prefix)) continue;
    struct stat st;
    if (fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
      continue;
    if (now - st.st_mtime <= kOldEnoughSeconds) continue;
    if (unlinkat(dir_fd, name.c_str(), 0) == 0) ++removed;
  }
  closedir(listing);
  return removed;
}

}  // namespace warden
