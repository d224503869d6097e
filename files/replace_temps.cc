#include "files/replace_temps.h"

#include <vector>

namespace warden {

namespace {

constexpr size_t kTempSuffix = 6;                    // the letters or digits CreateTemp adds
constexpr int64_t kOldEnoughNs = 60LL * 1000000000;  // no save takes this long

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

std::string ReplaceTempPrefix(const std::string& base) { return "." + base + "."; }

int RemoveStaleReplaceTemps(FileSystem& fs, int dir, const std::string& base, int64_t now_ns) {
  if (base.empty()) return 0;
  std::string prefix = ReplaceTempPrefix(base);
  std::vector<std::string> temps;
  // A directory that cannot be listed keeps its leftovers; the save goes on.
  if (fs.ListDir(dir, [&](const char* name) {
        if (IsTempName(name, prefix)) temps.emplace_back(name);
      }) != 0)
    return 0;
  int removed = 0;
  // Names and ages are taken relative to the held directory, so a
  // directory renamed meanwhile cannot send the deletes elsewhere.
  for (const std::string& name : temps) {
    FileInfo info;
    if (fs.Stat(dir, name, false, &info) != 0 || info.type != FileInfo::Type::kFile) continue;
    if (now_ns - info.modified_ns <= kOldEnoughNs) continue;
    if (fs.Unlink(dir, name) == 0) ++removed;
  }
  return removed;
}

}  // namespace warden
