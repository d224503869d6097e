#include "platform/replace_temps.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos_names.h"

namespace warden {

namespace {
constexpr time_t kOldEnoughSeconds = 60;  // no save takes this long
}  // namespace

int RemoveStaleReplaceTemps(const std::string& host_path, time_t now) {
  std::string dir, base;
  SplitHostPath(host_path, &dir, &base);
  if (base.empty()) return 0;
  DIR* listing = opendir(dir.empty() ? "." : dir.c_str());
  if (!listing) return 0;
  int removed = 0;
  // Names and ages are taken relative to the open directory, so a
  // directory renamed meanwhile cannot send the deletes elsewhere.
  int dir_fd = dirfd(listing);
  while (dirent* entry = readdir(listing)) {
    std::string name = entry->d_name;
    if (!IsReplaceTemp(name, base)) continue;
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
