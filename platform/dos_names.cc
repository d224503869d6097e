#include "platform/dos_names.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>

namespace warden {

std::string FoldCase(std::string_view name) {
  std::string folded(name);
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return folded;
}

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
  listing.mtime = st.st_mtim;
  listing.inode = st.st_ino;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) listing.names.emplace_back(e->d_name);
    closedir(d);
  }
  std::sort(listing.names.begin(), listing.names.end());
  for (const std::string& name : listing.names)
    listing.first_by_folded.emplace(FoldCase(name), name);
  return &(listings_[dir] = std::move(listing));
}

std::string DosNames::Find(const std::string& host_dir, const std::string& component) {
  struct stat st;
  std::string exact = host_dir + component;
  if (lstat(exact.c_str(), &st) == 0) return component;
  const Listing* listing = List(host_dir);
  if (!listing) return {};
  auto it = listing->first_by_folded.find(FoldCase(component));
  return it == listing->first_by_folded.end() ? std::string() : it->second;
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
    if (component.empty() || component == "." || component == "..") {
      if (!component.empty()) path += component;
    } else {
      std::string found = Find(path, component);
      if (found.empty()) {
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
  std::string folded = FoldCase(pattern);
  for (const std::string& name : listing->names) {
    if (name == "." || name == "..") continue;
    if (fnmatch(folded.c_str(), FoldCase(name).c_str(), FNM_PERIOD) == 0) hits.push_back(name);
  }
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
  if (change.dir.empty()) change.dir = ".";
  auto it = listings_.find(change.dir);
  struct stat st;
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
  auto pos = std::lower_bound(listing.names.begin(), listing.names.end(), base);
  bool present = pos != listing.names.end() && *pos == base;
  if (added && !present) {
    listing.names.insert(pos, base);
    auto first = listing.first_by_folded.find(folded);
    if (first == listing.first_by_folded.end() || base < first->second)
      listing.first_by_folded[folded] = base;
  } else if (!added && present) {
    listing.names.erase(pos);
    auto first = listing.first_by_folded.find(folded);
    if (first != listing.first_by_folded.end() && first->second == base) {
      listing.first_by_folded.erase(first);
      for (const std::string& name : listing.names)
        if (FoldCase(name) == folded) {
          listing.first_by_folded.emplace(folded, name);
          break;
        }
    }
  }
  listing.mtime = st.st_mtim;
}

}  // namespace warden
