#include "files/lock_file.h"

#include <cerrno>
#include <charconv>
#include <utility>
#include <vector>

#include "files/files.h"

namespace warden {

namespace {
// Tries of the OS lock after the create, 1 ms apart: another program's
// look holds a shared lock for microseconds.
constexpr int kOsLockTries = 20;
// The removed locks' map nodes kept for the next ones.
constexpr size_t kSpareNodes = 8;

// A lock by its directory (whatever the spelling of its path) and its
// name, in *key: "device:inode/folded name".
void LockKey(const HeldDir& dir, const std::string& base, std::string* key) {
  char digits[24];
  key->clear();
  key->append(digits, std::to_chars(digits, digits + sizeof digits, dir.device).ptr);
  key->push_back(':');
  key->append(digits, std::to_chars(digits, digits + sizeof digits, dir.inode).ptr);
  key->push_back('/');
  for (char c : base) key->push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
}
}  // namespace

const std::string& LockFiles::KeyOf(const HeldDir& dir, const std::string& base) {
  LockKey(dir, base, &key_);
  return key_;
}

void LockFiles::Keep(const std::string& key, Made made) {
  auto it = made_.find(key);
  if (it != made_.end()) {
    it->second = std::move(made);
    return;
  }
  // The node of a lock removed before is used again: taking and letting
  // go of a lock costs no allocation once the run has held one.
  if (spares_.empty()) {
    made_.emplace(key, std::move(made));
    return;
  }
  Node node = std::move(spares_.back());
  spares_.pop_back();
  node.key() = key;
  node.mapped() = std::move(made);
  made_.insert(std::move(node));
}

void LockFiles::Forget(std::map<std::string, Made>::iterator it) {
  Node node = made_.extract(it);
  node.mapped() = Made{};  // its descriptor closed now
  // As many kept as locks were held at once (a few: the player file's,
  // the template's and a mail's).
  if (spares_.size() < kSpareNodes) spares_.push_back(std::move(node));
}

bool LockFiles::Create(std::string_view name, FileFailure* failure) {
  HeldDir* dir = nullptr;
  std::string base;
  // The name as the host spells it, for a failure only.
  auto shown = [&] { return HostSpelling(name, fs_.Separator()); };
  if (int err = names_.Split(name, &dir, &base)) {
    *failure = FileFailure{err, "create", shown()};
    return false;
  }
  if (base.empty()) {
    *failure = FileFailure{kDosFileNotFound, "create", shown()};
    return false;
  }
  // Any spelling of it there is the lock taken. The upper-case one is left
  // to the exclusive create below, which tests and makes it in one call.
  std::string upper = UpperName(base);
  FileInfo info;
  std::string other;
  bool watched = names_.Watched(*dir);
  // The spelling asked for is tested by itself, never by the listing
  // alone; a watched listing, brought up to date now, answers for every
  // other spelling.
  int err = upper == base ? ENOENT : fs_.Stat(dir->handle.get(), base, false, &info);
  if (err == ENOENT) {
    if (watched && names_.WatchedSpelling(*dir, base, &other)) {
      if (!other.empty() && other != upper && other != base)
        err = fs_.Stat(dir->handle.get(), other, false, &info);
    } else if (names_.OtherSpelling(*dir, base, &other) == 0 && !other.empty()) {
      err = fs_.Stat(dir->handle.get(), other, false, &info);
    }
  }
  if (err == 0) {
    if (info.type != FileInfo::Type::kDirectory) return false;  // there
    // Nobody can lock over a directory.
    *failure = FileFailure{kDosAccessDenied, "create", shown(), EISDIR};
    return false;
  }
  // A new lock takes an upper-case name, as DOS gives every file, so that
  // two programs spelling the data file differently race for one name.
  OpenMode mode;
  mode.read = false;
  mode.write = mode.create = mode.exclusive = true;
  Made made;
  made.handle = OwnedHandle(fs_);
  err = fs_.Open(dir->handle.get(), upper, mode, made.handle.Receive());
  if (err == EEXIST) {
    if (fs_.Stat(dir->handle.get(), upper, false, &info) == 0 &&
        info.type == FileInfo::Type::kDirectory)
      *failure = FileFailure{kDosAccessDenied, "create", shown(), EISDIR};
    return false;
  }
  if (err) {
    *failure = FileFailure{DosErrorOf(err), "create", shown(), err};
    return false;
  }
  made.dir = dir;
  made.spelling = upper;
  made.watched = watched;
  // Another program of ours that looks at a lock takes a shared OS lock
  // for a moment (LookAt), and may do so right now: a few tries. A lock
  // the host will not give (a file system without locks) leaves the lock
  // file as the protocol has it, which is no failure.
  for (int attempt = 0; attempt < kOsLockTries; ++attempt) {
    if (fs_.TryLock(made.handle.get(), true) != EWOULDBLOCK) break;
    clock_.SleepMs(1);
  }
  // Its identity and times as made: for Shared (another program's write or
  // truncation moves them), and where no watch is, for the delete, since a
  // network file system's client renames a file deleted while open (its
  // link count tells nothing). A lock whose identity we cannot read is
  // still ours to remove.
  if (fs_.StatHandle(made.handle.get(), &info) == 0 ||
      fs_.Stat(dir->handle.get(), upper, false, &info) == 0) {
    made.device = info.device;
    made.inode = info.inode;
    made.changed_ns = info.changed_ns;
    made.modified_ns = info.modified_ns;
    made.known = true;
  }
  // Held open, its OS lock stays, its inode cannot go to another file
  // meanwhile, and in a watched directory whether it still has its name
  // (a stale takeover deletes it) is one look at the descriptor then.
  Keep(KeyOf(*dir, base), std::move(made));
  return true;
}

bool LockFiles::Shared(std::string_view name) {
  HeldDir* dir = nullptr;
  std::string base;
  if (names_.Split(name, &dir, &base) != 0) return false;
  auto it = made_.find(KeyOf(*dir, base));
  if (it == made_.end() || !it->second.known) return false;
  const Made& made = it->second;
  // DOSBox's create-new tests that the name is absent, then opens it with
  // O_CREAT|O_TRUNC: a create of ours between the two is truncated and
  // taken by the DOS program too. Nothing of ours touches a lock after
  // making it, so a change time that moved, another file under its name
  // or none is another program's doing. A look we cannot make proves
  // nothing: the lock stays ours.
  FileInfo info;
  int err = made.handle.is_open() ? fs_.StatHandle(made.handle.get(), &info)
                                  : fs_.Stat(dir->handle.get(), made.spelling, false, &info);
  bool shared =
      err == ENOENT ||
      (err == 0 && (info.links == 0 || info.device != made.device || info.inode != made.inode ||
                    info.changed_ns != made.changed_ns || info.modified_ns != made.modified_ns));
  // Not ours any more: never deleted by us, the other program deletes it
  // when it is done.
  if (shared) Forget(it);
  return shared;
}

void LockFiles::Remove(std::string_view name, FileFailure* failure) {
  HeldDir* dir = nullptr;
  std::string base;
  if (names_.Split(name, &dir, &base) != 0) return;
  RemoveIn(*dir, KeyOf(*dir, base), failure);
}

void LockFiles::RemoveHeld(FileFailure* failure) {
  std::vector<std::pair<HeldDir*, std::string>> held;
  for (const auto& [key, made] : made_) held.emplace_back(made.dir, key);
  for (const auto& [dir, key] : held) RemoveIn(*dir, key, failure);
}

void LockFiles::RemoveIn(HeldDir& dir, const std::string& key, FileFailure* failure) {
  auto it = made_.find(key);
  if (it == made_.end()) return;
  Made made = std::move(it->second);
  Forget(it);
  FileInfo info;
  int err = 0;
  if (made.watched && made.handle.is_open()) {
    // Deleted by another program (a stale takeover) it has no name left;
    // a lock of that name now is theirs. One we cannot look at is ours.
    bool ours = fs_.StatHandle(made.handle.get(), &info) != 0 || info.links > 0;
    err = ours ? fs_.Unlink(dir.handle.get(), made.spelling) : 0;
  } else {
    err = fs_.Stat(dir.handle.get(), made.spelling, false, &info);
    if (err == ENOENT) return;
    // The inode alone is not enough: a file system hands a freed inode to
    // the next new file. The change time tells a lock made later apart. A
    // lock we made but cannot look at now is deleted as DOS would, unseen.
    bool ours = err != 0 || !made.known ||
                (made.device == info.device && made.inode == info.inode &&
                 made.changed_ns == info.changed_ns);
    if (!ours) return;
    err = fs_.Unlink(dir.handle.get(), made.spelling);
  }
  // The OS lock goes after the name: a program of ours that finds the
  // file meanwhile still sees it held. (Made falls out of scope here and
  // closes the descriptor.)
  if (err != 0 && err != ENOENT)
    *failure = FileFailure{DosErrorOf(err), "delete", dir.host_path + made.spelling, err};
}

LockFiles::Look LockFiles::LookAt(std::string_view name) {
  Look look;
  HeldDir* dir = nullptr;
  std::string base;
  if (name.empty() || names_.Split(name, &dir, &base) != 0 || base.empty()) return look;
  // Opened for reading, never through a symlink, never blocking on a
  // FIFO: any user who may read the lock can see whether it is held.
  OpenMode mode;
  OwnedHandle file(fs_);
  std::string spelling;
  int err = names_.TrySpellings(*dir, base, &spelling, [&](const std::string& each) {
    file.Reset();
    return fs_.Open(dir->handle.get(), each, mode, file.Receive());
  });
  FileInfo info;
  if (err == ENOENT || err == ENOTDIR) return look;
  look.there = true;
  if (err != 0) {
    // There but not ours to open (another user's, a directory): its
    // identity by name, and nobody of ours can be seen holding it.
    if (fs_.Stat(dir->handle.get(), spelling, false, &info) == 0) {
      look.device = info.device;
      look.inode = info.inode;
      look.changed_ns = info.changed_ns;
    }
    return look;
  }
  if (fs_.StatHandle(file.get(), &info) == 0) {
    look.device = info.device;
    look.inode = info.inode;
    look.changed_ns = info.changed_ns;
  }
  if (info.type != FileInfo::Type::kFile) return look;
  if (fs_.TryLock(file.get(), false) == EWOULDBLOCK) {
    look.ours = true;
    fs_.LockHolder(file.get(), &look.holder);
  }
  return look;
}

}  // namespace warden
