/*
 * Resolves a DOS path one component at a time: Resolve asks Find, which tries the exact name first
 * and then the directory's listing from List. Match runs a pattern over the same listings. A
 * cached listing holds while the directory's inode and modification time stay as recorded;
 * BeginChange and EndChange bracket a caller's own create or delete and patch the listing instead
 * of having it read again.
 */
#include "platform/dos_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

namespace warden {

void SplitHostPath(const std::string& path, std::string* dir, std::string* base) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    dir->clear();
    *base = path;
  } else {
    *dir = path.substr(0, slash + 1);
    *base = path.substr(slash + 1);
  }
}

// Null when host_dir is not a directory. The pointer leads into listings_, so a later reread or
// patch of the same directory changes what it shows.
const DosNames::Listing* DosNames::List(const std::string& host_dir) {
  std::string dir = host_dir.empty() ? "." : host_dir;
  struct stat st;
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
  auto it = listings_.find(dir);
  if (it != listings_.end() && it->second.inode == st.st_ino &&
      it->second.mtime.tv_sec == st.st_mtim.tv_sec &&
      it->second.mtime.tv_nsec == st.st_mtim.tv_nsec)
    return &it->second;
  Listing listing;
  ++listing_reads_;
  // The time was taken before the scan, so a change made during it leaves a differing time and the
  // next call reads again.
  listing.mtime = st.st_mtim;
  listing.inode = st.st_ino;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      listing.by_folded[FoldCase(name)].push_back(std::move(name));
    }
    closedir(d);
  }
  // Find takes the first spelling and EndChange searches by halves, so both rely on this order.
  for (auto& [folded, spellings] : listing.by_folded) std::sort(spellings.begin(), spellings.end());
  return &(listings_[dir] = std::move(listing));
}

std::string DosNames::Find(const std::string& host_dir, const std::string& component) {
  struct stat st;
  std::string exact = host_dir + component;
  // lstat lets a symbolic link count as an entry even when its target is missing.
  if (lstat(exact.c_str(), &st) == 0) return component;
  const Listing* listing = List(host_dir);
  if (!listing) return {};
  auto it = listing->by_folded.find(FoldCase(component));
  return it == listing->by_folded.end() ? std::string() : it->second.front();
}

int DosNames::Resolve(std::string_view dos_name, std::string* host_path) {
  std::string name(dos_name);
  std::replace(name.begin(), name.end(), '\\', '/');
  // A drive letter names nothing on this host.
  if (name.size() >= 2 && name[1] == ':') return kDosPathNotFound;
  std::string path;
  size_t pos = 0;
  if (!name.empty() && name[0] == '/') {
    path = "/";
    pos = 1;
  }
  while (true) {
    size_t slash = name.find('/', pos);
    bool last = slash == std::string::npos;
    std::string component = name.substr(pos, last ? std::string::npos : slash - pos);
    // An empty component, from a doubled or trailing slash, adds nothing, and the dots are copied
    // without a lookup: "A//B" adds "A/", then nothing, then "B".
    if (component.empty() || component == "." || component == "..") {
      if (!component.empty()) path += component;
    } else {
      std::string found = Find(path, component);
      if (found.empty()) {
        // Only the last component may be missing, since the caller may be about to create it.
        if (!last) return kDosPathNotFound;
        found = component;
      }
      path += found;
    }
    if (last) break;
    if (!component.empty()) path += '/';
    pos = slash + 1;
  }
  *host_path = path;
  return 0;
}

std::vector<std::string> DosNames::Match(const std::string& host_dir, std::string_view pattern) {
  std::vector<std::string> hits;
  const Listing* listing = List(host_dir);
  if (!listing) return hits;
  std::string pattern_folded = FoldCase(pattern);
  for (const auto& [folded, spellings] : listing->by_folded)
    if (folded != "." && folded != ".." && DosWildcardMatch(pattern_folded, folded))
      hits.insert(hits.end(), spellings.begin(), spellings.end());
  // The map has no order of its own, so the hits are sorted here.
  std::sort(hits.begin(), hits.end());
  return hits;
}

}  // namespace warden

namespace warden {

namespace {
bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}
}  // namespace

DosNames::Change DosNames::BeginChange(const std::string& host_path) {
  Change change;
  std::string base;
  SplitHostPath(host_path, &change.dir, &base);
  // The same key that List uses for the current directory.
  if (change.dir.empty()) change.dir = ".";
  auto it = listings_.find(change.dir);
  struct stat st;
  // Patching a listing that was already out of date, and then giving it the new time, would hide
  // the changes it had missed.
  change.fresh = it != listings_.end() && stat(change.dir.c_str(), &st) == 0 &&
                 it->second.inode == st.st_ino && SameTime(it->second.mtime, st.st_mtim);
  return change;
}

void DosNames::EndChange(const Change& change, const std::string& host_path, bool added) {
  auto it = listings_.find(change.dir);
  if (!change.fresh || it == listings_.end()) return;
  Listing& listing = it->second;
  struct stat st;
  if (stat(change.dir.c_str(), &st) != 0) {
    listings_.erase(it);
    return;
  }
  std::string dir, base;
  SplitHostPath(host_path, &dir, &base);
  std::string folded = FoldCase(base);
  std::vector<std::string>& spellings = listing.by_folded[folded];
  auto pos = std::lower_bound(spellings.begin(), spellings.end(), base);
  // An open with O_CREAT may find the file already there, and its name must not be listed twice.
  bool present = pos != spellings.end() && *pos == base;
  if (added && !present) spellings.insert(pos, base);
  if (!added && present) spellings.erase(pos);
  // Find calls front() on whatever entry it finds, so an empty list must not stay behind,
  // including one that the lookup above has just made.
  if (spellings.empty()) listing.by_folded.erase(folded);
  // With the directory's new time recorded, the next List accepts the patched listing without a
  // scan.
  listing.mtime = st.st_mtim;
}

}  // namespace warden
