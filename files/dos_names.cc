#include "files/dos_names.h"

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <utility>

namespace warden {

std::string FoldCase(std::string_view name) {
  std::string folded(name);
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return folded;
}

std::string UpperName(std::string_view name) {
  std::string upper(name);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

std::string HostSpelling(std::string_view name, char separator) {
  std::string host(name);
  HostSpellingInPlace(&host, separator);
  return host;
}

void HostSpellingInPlace(std::string* name, char separator) {
  for (char& c : *name)
    if (c == '\\' || c == '/') c = separator;
}

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  if (pattern == "*.*") pattern = "*";
  size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

namespace {

// FNV-1a: the same keys on every host.
uint64_t NameKey(std::string_view name) {
  uint64_t h = 1469598103934665603ULL;
  for (char c : name) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ULL;
  }
  return h;
}

uint64_t Mix(uint64_t key) {
  key ^= key >> 33;
  key *= 0xff51afd7ed558ccdULL;
  return key ^ (key >> 33);
}

int DosErrorOfDir(int err) {
  return err == EMFILE || err == ENFILE ? kDosTooManyFiles : kDosPathNotFound;
}

// Why a directory watch could not be had, for the sysop.
std::string WatchFailure(int err) {
  switch (err) {
    case ENOSPC: return "the inotify watch table is full (sysctl fs.inotify.max_user_watches)";
    case EMFILE: return "too many inotify instances (sysctl fs.inotify.max_user_instances)";
#ifdef EREMOTE  // POSIX hosts; a Windows form has no watches at all
    case EREMOTE:
      return "a network or FUSE file system, whose changes made elsewhere inotify cannot see";
#endif
    default: return std::string("inotify failed: ") + strerror(err);
  }
}

}  // namespace

bool KeySet::Has(uint64_t key) const {
  if (slots_.empty()) return false;
  key = Slot(key);
  size_t mask = slots_.size() - 1;
  for (size_t i = Mix(key) & mask;; i = (i + 1) & mask) {
    if (slots_[i] == key) return true;
    if (slots_[i] == 0) return false;
  }
}

void KeySet::Add(uint64_t key) {
  if (Has(key)) return;
  if ((used_ + 1) * 10 > slots_.size() * 7) Grow();  // at most 70% full
  key = Slot(key);
  size_t mask = slots_.size() - 1;
  for (size_t i = Mix(key) & mask;; i = (i + 1) & mask) {
    if (slots_[i] < 2) {
      if (slots_[i] == 0) ++used_;
      slots_[i] = key;
      ++count_;
      return;
    }
  }
}

void KeySet::Remove(uint64_t key) {
  if (slots_.empty()) return;
  key = Slot(key);
  size_t mask = slots_.size() - 1;
  for (size_t i = Mix(key) & mask;; i = (i + 1) & mask) {
    if (slots_[i] == 0) return;
    if (slots_[i] == key) {
      slots_[i] = 1;
      --count_;
      return;
    }
  }
}

void KeySet::Clear() {
  // The table keeps its size: a listing read again fills it without
  // growing it anew.
  std::fill(slots_.begin(), slots_.end(), 0);
  count_ = used_ = 0;
}

void KeySet::Grow() {
  // Removed marks go; the table doubles only when the keys need it, so a
  // directory whose files come and go keeps its size.
  std::vector<uint64_t> old;
  old.swap(slots_);
  size_t size = 16;
  while (size < (count_ + 1) * 2) size *= 2;
  slots_.assign(size, 0);
  count_ = used_ = 0;
  for (uint64_t key : old)
    if (key >= 2) {
      size_t mask = slots_.size() - 1;
      size_t i = Mix(key) & mask;
      while (slots_[i] != 0) i = (i + 1) & mask;
      slots_[i] = key;
      ++count_;
      ++used_;
    }
}

DosNames::~DosNames() = default;

namespace {

// The lookup's order of the spellings of base: the exact one, the
// upper-case one, then the one other() gives (from a listing; "" for
// none), each given to attempt until one gives other than ENOENT.
int TryInOrder(const std::string& base, std::string* spelling,
               const std::function<int(const std::string&)>& attempt,
               const std::function<int(std::string*)>& other) {
  *spelling = base;
  int err = attempt(base);
  if (err != ENOENT) return err;
  std::string upper = UpperName(base);
  if (upper != base) {
    *spelling = upper;
    err = attempt(upper);
    if (err != ENOENT) return err;
  }
  std::string listed;
  if (int e = other(&listed)) return e;
  if (!listed.empty()) {
    *spelling = listed;
    err = attempt(listed);
    if (err != ENOENT) return err;
  }
  *spelling = base;
  return ENOENT;
}

}  // namespace

int DosNames::Open(const std::string& key, HeldDir* dir) {
  size_t pos = 0;
  OwnedHandle current(fs_);
  std::string host;
  const char separator = fs_.Separator();
  int root = fs_.RootLength(key);
  if (root < 0) return kDosPathNotFound;
  if (HeldDir* above = HeldAbove(key)) {
    // Below a held directory: from its handle, once it is checked to be
    // still at its path, never by the path from the root.
    if (int err = Check(*above, true)) return err;
    if (int err = fs_.OpenDir(above->handle.get(), ".", current.Receive()))
      return DosErrorOfDir(err);
    host = above->host_path;
    pos = above->key.size();
  } else if (root > 0) {
    // "/" on POSIX; on Windows "C:/", "/" (the current drive's) or a UNC
    // server and share.
    host = key.substr(0, root);
    if (int err = fs_.OpenDir(kCurrentDir, host, current.Receive())) return DosErrorOfDir(err);
    std::replace(host.begin(), host.end(), '/', separator);
    pos = static_cast<size_t>(root);
  } else {
    if (int err = fs_.OpenDir(kCurrentDir, ".", current.Receive())) return DosErrorOfDir(err);
  }
  while (pos < key.size()) {
    size_t slash = key.find('/', pos);
    std::string component = key.substr(pos, slash - pos);
    pos = slash + 1;
    if (component.empty()) continue;
    OwnedHandle next(fs_);
    std::string spelling = component;
    bool last = key.find_first_not_of('/', pos) == std::string::npos;
    bool dots = component == "." || component == "..";
    auto attempt = [&](const std::string& name) {
      return fs_.OpenDir(current.get(), name, next.Receive());
    };
    // A directory on the path is not held: any other spelling comes from
    // one read of its listing, the first in byte order.
    auto listed = [&](std::string* best) {
      std::string folded = FoldCase(component), upper = UpperName(component);
      fs_.ListDir(current.get(), [&](const char* name) {
        if (name != component && name != upper && FoldCase(name) == folded &&
            (best->empty() || name < *best))
          *best = name;
      });
      return 0;
    };
    int err = dots ? attempt(component) : TryInOrder(component, &spelling, attempt, listed);
    if (last && err == 0 && !dots) {
      dir->folded_name = FoldCase(spelling);
      // Held for the parent's watch, made with the directory's own.
      if (!fs_.NamesIgnoreCase()) dir->parent = std::exchange(current, OwnedHandle());
    }
    current.Reset();
    if (err) return DosErrorOfDir(err);
    current = std::move(next);
    host += spelling + separator;
  }
  FileInfo info;
  if (int err = fs_.StatHandle(current.get(), &info)) return DosErrorOfDir(err);
  dir->key = key;
  dir->host_path = host;
  dir->size_when_opened = info.size;
  dir->handle = std::move(current);
  dir->device = info.device;
  dir->inode = info.inode;
  dir->checked_ns = clock_.NowNs();
  return 0;
}

int DosNames::Reopen(HeldDir& dir) {
  std::string key = dir.key;
  dir = HeldDir{};
  dir.key = key;
  return Open(key, &dir);
}

int DosNames::Split(std::string_view dos_name, HeldDir** dir, std::string* base) {
  std::string& name = split_name_;
  name.assign(dos_name);
  std::replace(name.begin(), name.end(), '\\', '/');
  // A drive letter names nothing on POSIX.
  if (fs_.RootLength(name) < 0) return kDosPathNotFound;
  size_t slash = name.rfind('/');
  std::string& key = split_key_;
  if (slash == std::string::npos) key.clear();
  else key.assign(name, 0, slash + 1);
  if (slash == std::string::npos) base->assign(name);
  else base->assign(name, slash + 1);
  auto it = dirs_.find(key);
  if (it != dirs_.end()) {
    HeldDir& held = *it->second;
    if (int err = Check(held, false)) {
      if (!holds()) dirs_.erase(it);  // resolved again at the next lookup
      return err;
    }
    *dir = &held;
    return 0;
  }
  // A new directory: its key copied, as its open may look up others.
  std::string new_key = key;
  auto held = std::make_unique<HeldDir>();
  if (int err = Open(new_key, held.get())) return err;
  *dir = held.get();
  dirs_[new_key] = std::move(held);
  return 0;
}

int DosNames::Check(HeldDir& held, bool now) {
  if (held.replaced) {
    replaced_(held, held.gone);
    return kDosPathNotFound;
  }
  int64_t t = clock_.NowNs();
  if (!now && !held.moved && t - held.checked_ns < kRecheckNs) return 0;
  // Is the path still this directory?
  FileInfo info;
  static const std::string kDot = ".";
  int err = fs_.Stat(kCurrentDir, held.host_path.empty() ? kDot : held.host_path, true, &info);
  bool same = err == 0 && info.device == held.device && info.inode == held.inode;
  if (same && (!held.moved || holds())) {
    // Held, the same directory stays held even after a watch told of a
    // move: renamed away and back, or a name of the same letters made or
    // removed beside it.
    held.moved = false;
    held.checked_ns = t;
    return 0;
  }
  if (!holds()) return Reopen(held);
  held.replaced = true;
  held.gone = err != 0;
  replaced_(held, held.gone);
  return kDosPathNotFound;
}

HeldDir* DosNames::HeldAbove(const std::string& key) {
  if (!holds()) return nullptr;
  HeldDir* nearest = nullptr;
  for (auto& [held_key, held] : dirs_) {
    // A key is a directory's path up to its last separator; "" (the
    // current directory) is above relative keys only.
    if (held_key.size() >= key.size() || key.compare(0, held_key.size(), held_key) != 0) continue;
    if (held_key.empty() ? fs_.RootLength(key) != 0 : held_key.back() != '/') continue;
    if (!nearest || held_key.size() > nearest->key.size()) nearest = held.get();
  }
  return nearest;
}

void DosNames::CheckHeld() {
  if (!holds()) return;
  for (auto& [key, held] : dirs_) Check(*held, true);
}

void DosNames::NoteListingChange(HeldDir& dir, const std::string& name, bool added) {
  bool upper = false, lower = false;
  for (char c : name) {
    upper |= c >= 'A' && c <= 'Z';
    lower |= c >= 'a' && c <= 'z';
  }
  if (!upper || !lower) {
    KeySet& keys = upper ? dir.upper : dir.lower;
    if (added) keys.Add(NameKey(name));
    else keys.Remove(NameKey(name));
  } else {
    std::string folded = FoldCase(name);
    std::vector<std::string>& spellings = dir.mixed[folded];
    auto pos = std::lower_bound(spellings.begin(), spellings.end(), name);
    bool present = pos != spellings.end() && *pos == name;
    if (added && !present) spellings.insert(pos, name);
    if (!added && present) spellings.erase(pos);
    if (spellings.empty()) dir.mixed.erase(folded);
  }
}

int DosNames::ReadListing(HeldDir& dir) {
  dir.lower.Clear();
  dir.upper.Clear();
  dir.mixed.clear();
  dir.listed = false;
  dir.entries = 0;
  // One reference captured: a std::function holds it without an
  // allocation.
  struct Listing {
    DosNames* names;
    HeldDir& dir;
    std::string name;
  } listing{this, dir, {}};
  int err = fs_.ListDir(dir.handle.get(), [&listing](const char* entry) {
    listing.name = entry;
    listing.names->NoteListingChange(listing.dir, listing.name, true);
    ++listing.dir.entries;
  });
  if (err) return err;
  dir.listed = true;
  return 0;
}

void DosNames::ApplyEvents() {
  // The events' vector is kept from read to read (its storage used again:
  // a lookup costs no allocation for the events before it).
  std::vector<std::pair<int, DirEvent>> events;
  events.swap(events_);
  int err = fs_.ReadEvents(&events);
  ApplyEvents(events, err);
  events.swap(events_);
}

void DosNames::ApplyEvents(const std::vector<std::pair<int, DirEvent>>& events, int err) {
  if (err != 0) {
    // Nothing can be trusted that the events would have told.
    for (auto& [key, dir] : dirs_) dir->listed = false;
    return;
  }
  for (const auto& [watch, event] : events) {
    bool lost = event.kind == DirEvent::Kind::kLost;
    for (auto& [key, dir] : dirs_) {
      if (watch == -1) {
        dir->listed = false;  // events were dropped
        continue;
      }
      if (dir->parent_watch == watch && (lost || FoldCase(event.name) == dir->folded_name))
        dir->moved = true;  // its name was taken away, or given to another
      if (dir->watch != watch) continue;
      if (lost) {
        dir->listed = false;
        dir->moved = true;  // the directory itself moved or went
      } else if (dir->listed) {
        NoteListingChange(*dir, event.name, event.kind == DirEvent::Kind::kAdded);
      }
    }
  }
}

void DosNames::TryWatch(HeldDir& dir) {
  if (dir.watch_tried) return;
  if (dir.size_when_opened <= kWatchFromSize && dir.entries <= kWatchFromEntries &&
      dir.rereads < kWatchAfterRereads)
    return;
  dir.watch_tried = true;
  int watch = -1;
  int err = fs_.Watch(dir.handle.get(), &watch);
  if (err == 0) {
    // Watches on one directory share one number; they are never taken
    // off one by one, so a shared one cannot go from under another.
    int parent = -1;
    if (dir.parent.get() >= 0 && fs_.Watch(dir.parent.get(), &parent) == 0)
      dir.parent_watch = parent;
    dir.parent.Reset();
    dir.watch = watch;
    dir.listed = false;  // read before the watch: changes since are not among its events
  } else if (err != ENOSYS && notice_.empty()) {
    // Watches were not turned off on purpose: the sysop should know why
    // this directory's names cost more.
    notice_ = "no inotify watch of " + dir.host_path + ": " + WatchFailure(err) +
              "; its names are looked up by their timestamps";
  }
}

int DosNames::OtherSpelling(HeldDir& dir, const std::string& base, std::string* spelling) {
  spelling->clear();
  // The host's own lookup found every spelling already.
  if (fs_.NamesIgnoreCase()) return 0;
  TryWatch(dir);
  bool from_listing = false;
  if (dir.watch >= 0) {
    // Every change finished before this read is among the events; the
    // watch was in place before the listing was read.
    ApplyEvents();
    from_listing = dir.listed || ReadListing(dir) == 0;
  } else {
    from_listing = Trusted(dir);
    if (!from_listing && dir.listed && ProbeCost(base) < dir.entries / kEntriesPerProbe) {
      // A large directory and a name of few letters: its spellings are
      // tried one by one, which is exact for every change finished before.
      if (ProbeSpellings(dir, base, spelling) != 0) spelling->clear();
      return 0;
    }
    if (!from_listing) from_listing = Reread(dir) == 0;
  }
  // A directory we may search but not list (or whose listing fails) has
  // only the two exact tests: their answer stands, as it did on DOS.
  if (!from_listing) return 0;
  std::string folded = FoldCase(base);
  auto it = dir.mixed.find(folded);
  if (it != dir.mixed.end()) {
    for (const std::string& s : it->second) {
      if (s != base) {
        *spelling = s;
        return 0;
      }
    }
  }
  if (folded != base && dir.lower.Has(NameKey(folded))) *spelling = folded;
  return 0;
}

bool DosNames::Watched(HeldDir& dir) { return !fs_.NamesIgnoreCase() && dir.watch >= 0; }

bool DosNames::ListedNowhere(HeldDir& dir, const std::string& base) {
  if (!Watched(dir) || dir.moved || !dir.listed) return false;
  std::string folded = FoldCase(base);
  // A name without letters is kept among the lower-case ones.
  return dir.mixed.find(folded) == dir.mixed.end() && !dir.lower.Has(NameKey(folded)) &&
         !dir.upper.Has(NameKey(UpperName(base)));
}

bool DosNames::WatchedSpelling(HeldDir& dir, const std::string& base, std::string* spelling) {
  spelling->clear();
  if (!Watched(dir)) return false;
  ApplyEvents();
  if (dir.moved || (!dir.listed && ReadListing(dir) != 0)) return false;
  std::string folded = FoldCase(base), upper = UpperName(base);
  auto mixed = dir.mixed.find(folded);
  auto has = [&](const std::string& name) {
    if (name == folded) return dir.lower.Has(NameKey(name));
    if (name == upper) return dir.upper.Has(NameKey(name));
    return mixed != dir.mixed.end() &&
           std::binary_search(mixed->second.begin(), mixed->second.end(), name);
  };
  // Upper case sorts before any other spelling, all lower case after them.
  if (has(base)) *spelling = base;
  else if (has(upper)) *spelling = upper;
  else if (mixed != dir.mixed.end()) *spelling = mixed->second.front();
  else if (has(folded)) *spelling = folded;
  return true;
}

bool DosNames::Trusted(HeldDir& dir) {
  // The kept listing is trusted when the directory's time is the one it
  // had before the read and that time is older than the read by more than
  // the granularity: a change after the read began would have moved it.
  FileInfo info;
  if (fs_.StatHandle(dir.handle.get(), &info) != 0) {
    dir.mtime_now_ns = 0;  // a listing read now is never trusted later
    return false;
  }
  if (info.links == 0) dir.moved = true;  // removed while we held it
  dir.mtime_now_ns = info.modified_ns;
  dir.step_ns = fs_.TimestampGranularityNs(info);
  return dir.listed && info.modified_ns == dir.listed_mtime_ns &&
         dir.listed_mtime_ns < dir.listed_at_ns - dir.step_ns;
}

int DosNames::Reread(HeldDir& dir) {
  // Read now, not after the tick of the last change: a listing read now is
  // exact for every change finished before it, which is what this answer
  // needs. Only its reuse waits for the directory to keep still.
  ++dir.rereads;
  dir.listed_at_ns = clock_.NowNs();
  dir.listed_mtime_ns = dir.mtime_now_ns;
  return ReadListing(dir);
}

long DosNames::ProbeCost(const std::string& base) {
  int letters = 0;
  for (char c : base) letters += (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  // Past 20 letters the count means "never": a listing is cheaper.
  return letters > 20 ? 1L << 20 : (1L << letters) - 2;
}

int DosNames::ProbeSpellings(HeldDir& dir, const std::string& base, std::string* spelling) {
  std::string upper = UpperName(base);
  std::vector<size_t> letters;
  for (size_t i = 0; i < upper.size(); ++i)
    if (upper[i] >= 'A' && upper[i] <= 'Z') letters.push_back(i);
  size_t n = letters.size();
  // Counting up with the first letter as the highest bit, a set bit lower
  // case, gives the spellings in byte order (upper case sorts first): the
  // first found is the one the listing would give.
  for (uint64_t mask = 0; mask < (uint64_t{1} << n); ++mask) {
    std::string s = upper;
    for (size_t k = 0; k < n; ++k)
      if ((mask >> (n - 1 - k)) & 1) s[letters[k]] = static_cast<char>(s[letters[k]] - 'A' + 'a');
    if (s == base || s == upper) continue;
    FileInfo info;
    int err = fs_.Stat(dir.handle.get(), s, false, &info);
    if (err == 0) {
      *spelling = s;
      return 0;
    }
    if (err != ENOENT) return err;
  }
  return ENOENT;
}

int DosNames::TrySpellings(HeldDir& dir, const std::string& base, std::string* spelling,
                           const std::function<int(const std::string&)>& attempt) {
  // Two words captured: a std::function holds them without an allocation.
  struct Look {
    DosNames* names;
    HeldDir& dir;
    const std::string& base;
  } look{this, dir, base};
  auto other = [&look](std::string* listed) {
    return look.names->OtherSpelling(look.dir, look.base, listed);
  };
  for (int round = 0;; ++round) {
    int err = TryInOrder(base, spelling, attempt, other);
    if (err != ENOENT || !dir.moved || round == 1) return err;
    // Held, it is only checked: its answer stands while it is at its path.
    if (holds()) return Check(dir, true) == 0 ? err : ENOTDIR;
    // The directory went from under its path: look in what the path names now.
    if (Reopen(dir) != 0) return ENOTDIR;
  }
}

int DosNames::Find(HeldDir& dir, const std::string& base, std::string* spelling, FileInfo* info) {
  *spelling = base;
  if (base.empty()) return ENOENT;
  // One reference captured: no allocation for the std::function.
  struct Stat {
    FileSystem& fs;
    HeldDir& dir;
    FileInfo* info;
  } stat{fs_, dir, info};
  return TrySpellings(dir, base, spelling, [&stat](const std::string& name) {
    return stat.fs.Stat(stat.dir.handle.get(), name, false, stat.info);
  });
}

std::vector<std::string> DosNames::Match(HeldDir& dir, std::string_view pattern) {
  std::vector<std::string> hits;
  std::string folded = FoldCase(pattern);
  fs_.ListDir(dir.handle.get(), [&](const char* name) {
    if (WildcardMatch(folded, FoldCase(name))) hits.emplace_back(name);
  });
  std::sort(hits.begin(), hits.end());
  return hits;
}

}  // namespace warden
