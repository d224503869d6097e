#include "files/files.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "host/halt.h"
#include "host/shared_install.h"
#include "host/shown_text.h"

namespace warden {

int DosErrorOf(int err) {
#ifdef EDQUOT  // a disk quota is a full disk; the Windows run time has no such number
  if (err == EDQUOT) return kDosWriteError;
#endif
  switch (err) {
    case ENOENT:
    case ENXIO: return kDosFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG: return kDosPathNotFound;
    case EMFILE:
    case ENFILE: return kDosTooManyFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ELOOP:
    case EEXIST:
    case ETXTBSY:
    case EBUSY:
    case EINVAL: return kDosAccessDenied;
    case EROFS: return kDosWriteProtected;
    case ENOSPC:
    case EFBIG: return kDosWriteError;
    default: return kDosHardwareFailure;
  }
}

namespace {

// The write bits of the group and of other users, which Writers::kOwner
// leaves out; the bit of a directory in which only a file's owner may
// rename or remove it.
constexpr uint32_t kOthersWrite = 022;
constexpr uint32_t kStickyBit = 01000;

constexpr const char* kSymlinkRefused =
    "a symbolic link, not followed: it could point this run at another user's file";
}  // namespace

namespace {
constexpr const char* kHeldDirReplaced =
    "it was replaced (another directory or a link put at its path) while this run held it; the "
    "run stopped and made nothing in what is there now";
constexpr const char* kHeldDirGone =
    "it was moved away or removed while this run held it; the run stopped";
}  // namespace

void Files::HoldDirectories() {
  names_.Hold([this](const HeldDir& dir, bool gone) {
    // A stop whatever the checks: a run must not go on into, or around, a
    // directory put in place of its own.
    failure_ = Failure{kDosPathNotFound, "go on in", dir.host_path.empty() ? "./" : dir.host_path,
                       0, gone ? kHeldDirGone : kHeldDirReplaced};
    pending_ = 0;
    RunError(kDosPathNotFound);
  });
}

void Files::HoldDirectoryOf(std::string_view name) {
  HeldDir* dir = nullptr;
  std::string base;
  names_.Split(name, &dir, &base);
}

int Files::IoResult() {
  int code = pending_;
  pending_ = 0;
  return code;
}

void Files::RunErrorIfPending() {
  if (pending_ == 0 || checks_off_ > 0) return;
  int code = pending_;
  pending_ = 0;
  RunError(code);
}

void Files::Fail(const Failure& failure) {
  pending_ = failure.code;
  failure_ = failure;
}

namespace {
// The reason of a failure that has no errno of its own.
const char* ReasonOf(int code) {
  switch (code) {
    case kDosFileNotFound:
    case kDosPathNotFound: return strerror(ENOENT);
    case kDosAccessDenied: return "not a regular file";
    case kDosReadError: return "the file ends within a record";
    case kDosWriteError: return "short write";
    case kDosFileNotOpen: return "file not open";
    default: return "failed";
  }
}
}  // namespace

std::string FailureText(const Files::Failure& failure) {
  std::string text = "cannot ";
  text += failure.operation;
  text += ' ';
  text += failure.path;
  text += ": ";
  text += failure.reason ? failure.reason
          : failure.err  ? strerror(failure.err)
                         : ReasonOf(failure.code);
  text += " (error " + std::to_string(failure.code) + ")";
  std::string hint = AccessHint(failure);
  if (!hint.empty()) text += "; " + hint;
  // Only ever on standard error. A settings path, and a group's name, can
  // hold any byte.
  return ShownOnTerminal(text);
}

std::string AccessHint(const Files::Failure& failure) {
  std::string hint = RightsHint(failure.path, failure.err, failure.rights);
  return hint.empty() ? JoinGroupHint(failure.path, failure.err) : hint;
}

std::string FailureLine(std::string_view program, const Files::Failure& failure) {
  return std::string(program) + ": " + FailureText(failure) + "\n";
}

int Files::OpenIn(HeldDir& dir, const std::string& base, const OpenMode& mode, OwnedHandle& file,
                  std::string* spelling, bool* made) {
  *made = false;
  OpenMode existing = mode;
  existing.create = existing.exclusive = false;
  // One reference captured: the attempt fits in a std::function without
  // an allocation.
  struct Try {
    FileSystem& fs;
    HeldDir& dir;
    const OpenMode& mode;
    OwnedHandle& file;
  } t{fs_, dir, existing, file};
  auto attempt = [&t](const std::string& name) {
    return t.fs.Open(t.dir.handle.get(), name, t.mode, t.file.Receive());
  };
  std::string listed;
  int err = ENOENT;
  if (names_.Watched(dir)) {
    std::string upper = UpperName(base);
    // A file to be made that the listing holds in no spelling (the mail of
    // a player warned for the first time): its upper-case spelling is
    // tested by the exclusive create below, which opens one made
    // meanwhile, so the open before it is saved. The listing only orders
    // the tests.
    bool upper_by_create =
        mode.create && !mode.exclusive && upper != base && names_.ListedNowhere(dir, base);
    if (upper_by_create) {
      *spelling = base;
      err = attempt(base);
      if (err != ENOENT) return err;  // the exact spelling wins
    } else {
      // The exact spelling by the open itself, every other by the listing
      // that the watch's events bring up to date after that open failed.
      *spelling = base;
      err = attempt(base);
      if (err != ENOENT) return err;
      // The upper-case spelling, which DOS peers write, is still tested by
      // the open itself: a create never rests on the listing alone.
      if (upper != base) {
        *spelling = upper;
        err = attempt(upper);
        if (err != ENOENT) return err;
      }
    }
    *spelling = base;
    if (names_.WatchedSpelling(dir, base, &listed)) {
      if (!listed.empty() && listed != upper) {
        *spelling = listed;
        err = attempt(listed);
        if (err != ENOENT) return err;
        *spelling = base;
      }
    } else {
      err = names_.TrySpellings(dir, base, spelling, attempt);
    }
  } else {
    err = names_.TrySpellings(dir, base, spelling, attempt);
  }
  if (err != ENOENT || !mode.create) return err;
  // No spelling of it is there: a new file takes its name in upper case,
  // as DOS stores every name. DOSBox finds an upper-case name made on the
  // host at once, another spelling only once it reads the directory again
  // (after a delete there): a mail0.dat made while a node waits for
  // MAIL0.DAX became a second MAIL0.DAT on the DOS side. Made exclusive so
  // that we know it is new (empty, regular); one made meanwhile in that
  // spelling (by a DOS peer) is opened instead, never emptied unless the
  // mode truncates.
  std::string upper = UpperName(base);
  *spelling = upper;
  OpenMode fresh = mode;
  fresh.exclusive = true;
  err = fs_.Open(dir.handle.get(), upper, fresh, file.Receive());
  if (err == 0) *made = true;
  if (err != EEXIST || mode.exclusive) return err;
  return fs_.Open(dir.handle.get(), upper, mode, file.Receive());
}

namespace {

// f emptied as a new DosFile (its descriptor closed), the storage of its
// strings kept for the next open: a DosFile opened again and again (the
// checker's mail and warning template) allocates nothing each time.
void ResetKeepingStorage(DosFile& f) {
  std::string buffer = std::move(f.buffer), block = std::move(f.block), path = std::move(f.path);
  f = DosFile{};
  buffer.clear();
  block.clear();
  path.clear();
  f.buffer = std::move(buffer);
  f.block = std::move(block);
  f.path = std::move(path);
}

}  // namespace

void Files::Open(DosFile& f, std::string_view name, const OpenMode& mode, FileInfo* info) {
  ResetKeepingStorage(f);
  f.path = name;
  HostSpellingInPlace(&f.path, fs_.Separator());
  const char* operation = mode.create ? "create" : "open";
  HeldDir* dir = nullptr;
  std::string base;
  if (int err = names_.Split(name, &dir, &base)) {
    Fail(err, operation, f.path);
    return;
  }
  if (base.empty()) {
    Fail(name.empty() ? kDosFileNotFound : kDosAccessDenied, operation, f.path,
         name.empty() ? ENOENT : EISDIR);
    return;
  }
  OwnedHandle file(fs_);
  std::string spelling;
  bool made = false;
  int open_err = OpenIn(*dir, base, mode, file, &spelling, &made);
  f.path = dir->host_path;  // as the host spells it, for a report
  f.path += spelling;
  if (open_err) {
    Fail(DosErrorOf(open_err), operation, f.path, open_err);
    failure_.rights = (mode.read ? kReadRight : 0) | (mode.write || mode.append ? kWriteRight : 0);
    // O_NOFOLLOW's "too many levels of symbolic links" says nothing of why.
    if (open_err == ELOOP && mode.no_follow) failure_.reason = kSymlinkRefused;
    return;
  }
  if (made) {
    // Made by this open, exclusive: a regular file and empty.
    *info = FileInfo{};
    info->type = FileInfo::Type::kFile;
    f.handle = std::move(file);
    return;
  }
  // Only regular files are DOS files.
  int err = fs_.StatHandle(file.get(), info);
  if (err != 0 || info->type != FileInfo::Type::kFile) {
    file.Reset();
    Fail(err ? DosErrorOf(err) : kDosAccessDenied, operation, f.path,
         err);  // 0: not a regular file
    return;
  }
  f.handle = std::move(file);
}

void Files::OpenText(DosFile& f, std::string_view name, Links links) {
  OpenMode mode;
  mode.no_follow = links == Links::kRefuse;
  FileInfo info;
  Open(f, name, mode, &info);
  RunErrorIfPending();
}

void Files::AppendText(DosFile& f, std::string_view name) {
  OpenMode mode;
  mode.write = mode.append = mode.create = true;
  FileInfo info;
  Open(f, name, mode, &info);
  if (f.is_open() && info.size > 0) {
    // DOS editors end text with a Ctrl-Z; new lines go before it.
    uint64_t tail = info.size < 128 ? info.size : 128;
    char bytes[128];
    size_t n = 0;
    if (fs_.ReadAt(f.handle.get(), bytes, tail, info.size - tail, &n) != 0 || n != tail) {
      Fail(kDosReadError, "read", f.path);  // an end we cannot read must not go uncut
    } else if (const void* z = memchr(bytes, kCtrlZ, n)) {
      if (int err = fs_.Truncate(f.handle.get(),
                                 info.size - tail + (static_cast<const char*>(z) - bytes)))
        Fail(DosErrorOf(err), "write", f.path, err);
    }
  }
  RunErrorIfPending();
}

void Files::Fill(DosFile& f) {
  if (f.buffer_pos < f.buffer.size() || f.at_end) return;
  f.buffer_pos = 0;
  // A read that came back short met the end of the file: the next would
  // give nothing, so it is not made.
  if (f.short_read) {
    f.buffer.clear();
    f.at_end = true;
    return;
  }
  f.buffer.resize(65536);
  size_t n = 0;
  if (int err = fs_.ReadAt(f.handle.get(), f.buffer.data(), f.buffer.size(), f.read_at, &n)) {
    Fail(kDosReadError, "read", f.path, err);
    n = 0;
  }
  f.short_read = n < f.buffer.size();
  f.read_at += n;
  f.buffer.resize(n);
  if (n == 0) f.at_end = true;
}

bool Files::EndOfText(DosFile& f) {
  if (!pending_ && !f.is_open()) {
    Fail(kDosFileNotOpen, "read", f.path);
    RunErrorIfPending();
    return true;
  }
  if (pending_) return true;
  Fill(f);
  bool end = f.at_end || static_cast<uint8_t>(f.buffer[f.buffer_pos]) == kCtrlZ;
  RunErrorIfPending();
  return end;
}

namespace {
bool SameFile(const FileInfo& a, const FileInfo& b) {
  return a.type == FileInfo::Type::kFile && b.type == FileInfo::Type::kFile &&
         a.device == b.device && a.inode == b.inode && a.size == b.size &&
         a.changed_ns == b.changed_ns;
}
}  // namespace

void Files::OpenTextKept(DosFile& f, std::string_view name) {
  int64_t now = clock_.NowNs();
  HeldDir* dir = nullptr;
  std::string base, spelling;
  FileInfo info;
  if (kept_.valid && kept_.name == name && names_.Split(name, &dir, &base) == 0 && !base.empty()) {
    int err = names_.Find(*dir, base, &spelling, &info);
    if (err == 0 && SameFile(info, kept_.info)) {
      ResetKeepingStorage(f);
      f.path = dir->host_path;
      f.path += spelling;
      f.kept = true;
      f.buffer.assign(kept_.bytes);
      f.short_read = true;
      f.read_at = kept_.bytes.size();
      if (f.buffer.empty()) f.at_end = true;
      RunErrorIfPending();
      return;
    }
  }
  kept_.valid = false;
  OpenMode mode;
  mode.no_follow = true;
  Open(f, name, mode, &info);
  if (f.is_open()) {
    Fill(f);
    // Kept only when the one read gave the whole file it had looked at,
    // and its last change is past the tick that a later change could
    // share with it.
    if (!pending_ && f.short_read && f.buffer.size() == info.size && info.changed_ns != 0 &&
        info.changed_ns < now - fs_.TimestampGranularityNs(info)) {
      kept_.name.assign(name);
      kept_.bytes = f.buffer;
      kept_.info = info;
      kept_.valid = true;
    }
  }
  RunErrorIfPending();
}

std::string Files::ReadLine(DosFile& f) {
  std::string line;
  if (!pending_ && !f.is_open()) Fail(kDosFileNotOpen, "read", f.path);
  if (pending_) {
    RunErrorIfPending();
    return line;
  }
  while (true) {
    Fill(f);
    if (f.at_end) break;
    uint8_t c = static_cast<uint8_t>(f.buffer[f.buffer_pos]);
    if (c == kCtrlZ) break;  // the end of the text; it stays for EndOfText
    ++f.buffer_pos;
    if (c == '\r') {
      Fill(f);
      if (!f.at_end && f.buffer[f.buffer_pos] == '\n') ++f.buffer_pos;
      break;
    }
    if (c == '\n') break;  // Linux editors end their lines with LF alone
    if (line.size() < 255) line.push_back(static_cast<char>(c));
  }
  RunErrorIfPending();
  return line;
}

void Files::WriteLine(DosFile& f, std::string_view line) {
  // A pending code makes the write do nothing and is what gets reported.
  if (!pending_ && !f.is_open()) Fail(kDosFileNotOpen, "write", f.path);
  if (pending_) {
    RunErrorIfPending();
    return;
  }
  // Built in a buffer kept from line to line: a line costs no allocation.
  std::string& out = line_out_;
  out.assign(line);
  out += "\r\n";
  size_t done = 0;
  int err = fs_.Write(f.handle.get(), out.data(), out.size(), &done);
  if (err != 0 || done != out.size()) {
    // A full disk may take part of a line: take it back, so the file ends
    // with whole lines.
    FileInfo info;
    if (done > 0 && fs_.StatHandle(f.handle.get(), &info) == 0 && info.size >= done)
      fs_.Truncate(f.handle.get(), info.size - done);
    Fail(kDosWriteError, "write", f.path, err);
  }
  RunErrorIfPending();
}

void Files::OpenRecords(DosFile& f, std::string_view name, int record_size, bool writable,
                        Links links) {
  OpenMode mode;
  mode.write = writable;
  mode.no_follow = writable || links == Links::kRefuse;
  FileInfo info;
  Open(f, name, mode, &info);
  f.record_size = record_size;
  RunErrorIfPending();
}

long Files::RecordCount(DosFile& f) {
  FileInfo info;
  long count = 0;
  if (!f.is_open()) {
    Fail(kDosFileNotOpen, "read", f.path);
  } else if (int err = fs_.StatHandle(f.handle.get(), &info)) {
    Fail(DosErrorOf(err), "read", f.path, err);
  } else {
    count = static_cast<long>(info.size / f.record_size);
  }
  RunErrorIfPending();
  return count;
}

void Files::Seek(DosFile& f, long record) {
  if (!f.is_open()) Fail(kDosFileNotOpen, "seek in", f.path);
  else f.position = record;
  RunErrorIfPending();
}

namespace {
// The read-ahead of a file of records: whole records, about 64 KB.
constexpr size_t kBlockBytes = kReadAheadBytes;
}  // namespace

void Files::ReadRecord(DosFile& f, uint8_t* record) {
  if (!f.is_open()) {
    Fail(kDosFileNotOpen, "read", f.path);
  } else {
    size_t size = static_cast<size_t>(f.record_size);
    if (f.position < f.block_first || f.position >= f.block_first + f.block_records) {
      // Records ahead are read with this one; a record we write back is
      // written into the block too. Another program may change a record
      // after the block was read: a record to be written back is read
      // again by itself (ReadRecordFresh) before it is changed.
      size_t records = kBlockBytes / size ? kBlockBytes / size : 1;
      f.block.resize(records * size);
      size_t n = 0;
      int err = fs_.ReadAt(f.handle.get(), f.block.data(), f.block.size(),
                           static_cast<uint64_t>(f.position) * size, &n);
      f.block_first = f.position;
      f.block_records = err ? 0 : static_cast<long>(n / size);
      f.block_error = err;
    }
    if (f.position < f.block_first + f.block_records)
      memcpy(record, f.block.data() + (f.position - f.block_first) * size, size);
    else Fail(kDosReadError, "read", f.path, f.block_error);
    ++f.position;
  }
  RunErrorIfPending();
}

void Files::ReadRecordFresh(DosFile& f, uint8_t* record) {
  if (!f.is_open()) {
    Fail(kDosFileNotOpen, "read", f.path);
  } else {
    size_t size = static_cast<size_t>(f.record_size);
    size_t n = 0;
    int err =
        fs_.ReadAt(f.handle.get(), record, size, static_cast<uint64_t>(f.position) * size, &n);
    if (err != 0 || n != size) {
      Fail(kDosReadError, "read", f.path, err);
    } else if (f.position >= f.block_first && f.position < f.block_first + f.block_records) {
      memcpy(f.block.data() + (f.position - f.block_first) * size, record, size);
    }
  }
  RunErrorIfPending();
}

void Files::WriteRecord(DosFile& f, const uint8_t* record) {
  if (!f.is_open()) {
    Fail(kDosFileNotOpen, "write", f.path);
  } else {
    size_t size = static_cast<size_t>(f.record_size);
    // One write for the whole record, so a record on disk is never half
    // old and half new unless the disk itself gives out mid-way.
    size_t n = 0;
    int err =
        fs_.WriteAt(f.handle.get(), record, size, static_cast<uint64_t>(f.position) * size, &n);
    if (err != 0 || n != size) Fail(kDosWriteError, "write", f.path, err);
    if (f.position >= f.block_first && f.position < f.block_first + f.block_records)
      memcpy(f.block.data() + (f.position - f.block_first) * size, record, size);
    ++f.position;
  }
  RunErrorIfPending();
}

void Files::Close(DosFile& f) {
  if (!f.is_open()) {
    Fail(kDosFileNotOpen, "close", f.path);
  } else {
    int err = f.kept ? 0 : f.handle.Close();
    std::string path;
    if (err) path = f.path;
    ResetKeepingStorage(f);
    if (err) Fail(DosErrorOf(err), "close", path, err);
  }
  RunErrorIfPending();
}

FileInfo Files::Identity(DosFile& f) {
  FileInfo info;
  if (!f.is_open()) Fail(kDosFileNotOpen, "read", f.path);
  else if (int err = fs_.StatHandle(f.handle.get(), &info))
    Fail(DosErrorOf(err), "read", f.path, err);
  RunErrorIfPending();
  return info;
}

bool Files::CreateNew(DosFile& f, std::string_view name) {
  f = DosFile{};
  f.path = HostSpelling(name, fs_.Separator());
  HeldDir* dir = nullptr;
  std::string base, spelling;
  FileInfo info;
  bool made = false;
  if (int split = names_.Split(name, &dir, &base)) {
    Fail(split, "create", f.path);
  } else if (base.empty()) {
    Fail(kDosAccessDenied, "create", f.path, EISDIR);
  } else if (int found = names_.Find(*dir, base, &spelling, &info); found != ENOENT) {
    // Taken in some spelling, or hidden by an error: never made over it.
    if (found != 0) Fail(DosErrorOf(found), "create", dir->host_path + base, found);
  } else {
    OpenMode mode;
    mode.read = false;
    mode.write = mode.append = mode.create = mode.exclusive = true;
    mode.permissions = 0666 & ~kOthersWrite;
    f.path = dir->host_path + base;
    f.handle = OwnedHandle(fs_);
    int err = fs_.Open(dir->handle.get(), base, mode, f.handle.Receive());
    if (err == 0) {
      made = true;
      fs_.Sync(dir->handle.get());  // the new name on the disk too
    } else if (err != EEXIST) {
      Fail(DosErrorOf(err), "create", f.path, err);
    }
  }
  RunErrorIfPending();
  return made;
}

void Files::AppendDurably(DosFile& f, std::string_view bytes) {
  if (!f.is_open()) {
    Fail(kDosFileNotOpen, "write", f.path);
  } else {
    size_t done = 0;
    int err = fs_.Write(f.handle.get(), bytes.data(), bytes.size(), &done);
    if (err == 0 && done == bytes.size()) err = fs_.Sync(f.handle.get());
    else if (err == 0) err = ENOSPC;
    if (err) Fail(kDosWriteError, "write", f.path, err);
  }
  RunErrorIfPending();
}

std::string Files::ReadWhole(std::string_view name, FileInfo* info, size_t limit) {
  DosFile f;
  OpenMode mode;
  FileInfo opened;
  Open(f, name, mode, &opened);
  if (info) *info = opened;
  std::string bytes;
  if (f.is_open()) {
    uint64_t at = 0;
    while (at < limit) {
      size_t want = std::min<size_t>(kBlockBytes, limit - at);
      bytes.resize(at + want);
      size_t n = 0;
      if (int err = fs_.ReadAt(f.handle.get(), bytes.data() + at, want, at, &n)) {
        Fail(kDosReadError, "read", f.path, err);
        n = 0;
      }
      at += n;
      bytes.resize(at);
      if (n < want) break;
    }
  }
  RunErrorIfPending();
  return bytes;
}

void Files::MakeDirectory(std::string_view name, bool sticky) {
  std::string host = HostSpelling(name, fs_.Separator());
  while (!name.empty() && (name.back() == '/' || name.back() == '\\')) name.remove_suffix(1);
  HeldDir* dir = nullptr;
  std::string base, spelling;
  FileInfo info;
  if (int split = names_.Split(name, &dir, &base)) {
    Fail(split, "create", host);
  } else if (int found = names_.Find(*dir, base, &spelling, &info); found == 0) {
    if (info.type != FileInfo::Type::kDirectory) {
      Fail(kDosAccessDenied, "create", dir->host_path + spelling, EEXIST);
    } else if (sticky && (info.mode & kStickyBit) == 0) {
      // Made by an earlier version: only its owner may add the bit, and
      // one who may not still has a directory that works.
      OwnedHandle held(fs_);
      if (fs_.OpenDir(dir->handle.get(), spelling, held.Receive()) == 0)
        fs_.SetMode(held.get(), (info.mode & 07777) | kStickyBit);
    }
  } else if (int err = found == ENOENT ? fs_.MakeDir(dir->handle.get(), base) : found;
             err != 0 && err != EEXIST) {
    Fail(DosErrorOf(err), "create", dir->host_path + base, err);
  } else {
    // The rights of its parent, not the umask's: in an installation shared
    // by a group (2775) every member can then write and prune in it.
    FileInfo parent;
    OwnedHandle made(fs_);
    if (err == 0 && fs_.StatHandle(dir->handle.get(), &parent) == 0 &&
        fs_.OpenDir(dir->handle.get(), base, made.Receive()) == 0) {
      fs_.SetMode(made.get(), (parent.mode & 07777) | (sticky ? kStickyBit : 0));
      made.Reset();
    }
    fs_.Sync(dir->handle.get());
  }
  RunErrorIfPending();
}

std::vector<std::string> Files::Matching(std::string_view pattern) {
  HeldDir* dir = nullptr;
  std::string base;
  if (names_.Split(pattern, &dir, &base) != 0 || base.empty()) return {};
  return names_.Match(*dir, base);
}

Files::Found Files::Look(std::string_view name, FileInfo* found) {
  HeldDir* dir = nullptr;
  std::string base, spelling;
  FileInfo info;
  if (name.empty() || names_.Split(name, &dir, &base) != 0) return Found::kNothing;
  if (base.empty()) return Found::kDirectory;  // "GAME\\": the directory itself
  if (names_.Find(*dir, base, &spelling, &info) != 0) return Found::kNothing;
  if (found) *found = info;
  return info.type == FileInfo::Type::kDirectory ? Found::kDirectory : Found::kFile;
}

bool Files::FileExists(std::string_view name) {
  std::string_view base = name.substr(name.find_last_of("/\\") + 1);
  if (base.find_first_of("*?") == std::string_view::npos) return Look(name) != Found::kNothing;
  HeldDir* dir = nullptr;
  std::string split_base;
  return names_.Split(name, &dir, &split_base) == 0 && !names_.Match(*dir, split_base).empty();
}

int Files::ForecastRemove(std::string_view name) {
  HeldDir* dir = nullptr;
  std::string base, spelling;
  FileInfo file, dir_info;
  if (names_.Split(name, &dir, &base) != 0 || base.empty()) return ENOENT;
  if (int err = names_.Find(*dir, base, &spelling, &file)) return err;
  if (int err = fs_.CanWrite(dir->handle.get(), "")) return err;
  int handle = dir->handle.get();
  if ((handle == kCurrentDir ? fs_.Stat(kCurrentDir, ".", true, &dir_info)
                             : fs_.StatHandle(handle, &dir_info)) != 0)
    return 0;  // nothing known against it: the real delete will tell
  constexpr uint32_t kSticky = 01000;
  uint32_t me = CurrentUser();
  if (!(dir_info.mode & kSticky) || me == 0 || file.owner == me || dir_info.owner == me) return 0;
  return EPERM;
}

namespace {
// A name with a drive letter has no host form: it is shown as given.
bool HasDriveLetter(FileSystem& fs, std::string_view name) {
  std::string slashed(name);
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  return fs.RootLength(slashed) < 0;
}
}  // namespace

std::string Files::HostName(std::string_view name) {
  HeldDir* dir = nullptr;
  std::string base, spelling;
  FileInfo info;
  if (HasDriveLetter(fs_, name)) return std::string(name);
  if (name.empty() || names_.Split(name, &dir, &base) != 0)
    return HostSpelling(name, fs_.Separator());
  if (!base.empty()) names_.Find(*dir, base, &spelling, &info);
  return dir->host_path + (base.empty() ? base : spelling);
}

Files::WriteForecast Files::ForecastWrite(std::string_view name, WriteUse use) {
  WriteForecast out;
  auto fail = [&](int err, const char* reason = nullptr) {
    out.code = err ? DosErrorOf(err) : kDosAccessDenied;
    out.reason = reason ? reason : strerror(err);
    out.err = err;
  };
  HeldDir* dir = nullptr;
  std::string base;
  if (int code = names_.Split(name, &dir, &base)) {
    bool drive = HasDriveLetter(fs_, name);
    std::string host = drive ? std::string(name) : HostSpelling(name, fs_.Separator());
    out.path = use == WriteUse::kNewNames ? host.substr(0, host.find_last_of("/\\") + 1) : host;
    out.code = code;
    out.reason =
        drive ? "a drive letter names nothing here" : "a directory of the path does not exist";
    return out;
  }
  FileInfo dir_info;
  if (fs_.FreeSpace(dir->handle.get(), &out.free_bytes) != 0) out.free_bytes = UINT64_MAX;
  int handle = dir->handle.get();
  if ((handle == kCurrentDir ? fs_.Stat(kCurrentDir, ".", true, &dir_info)
                             : fs_.StatHandle(handle, &dir_info)) == 0)
    out.device = dir_info.device;
  if (use == WriteUse::kNewNames) {
    out.path = dir->host_path.empty() ? std::string(".") + fs_.Separator() : dir->host_path;
    if (int err = fs_.CanWrite(dir->handle.get(), "")) fail(err);
    return out;
  }
  std::string spelling;
  FileInfo info;
  int err = names_.Find(*dir, base, &spelling, &info);
  out.path = dir->host_path + spelling;
  if (err == 0) out.size = info.size;
  if (err == ENOENT) {
    if (use == WriteUse::kInPlace) {
      fail(ENOENT);
    } else if (int dir_err = fs_.CanWrite(dir->handle.get(), "")) {
      fail(dir_err);  // a new file cannot be made there
    }
  } else if (err != 0) {
    fail(err);
  } else if (info.type == FileInfo::Type::kDirectory) {
    fail(EISDIR);
  } else if (info.type == FileInfo::Type::kSymlink) {
    fail(ELOOP, kSymlinkRefused);
  } else if (info.type != FileInfo::Type::kFile) {
    fail(0, "not a regular file");
  } else if (int write_err = fs_.CanWrite(dir->handle.get(), spelling)) {
    fail(write_err);
  }
  return out;
}

void Files::DeleteIfPresent(std::string_view name) {
  HeldDir* dir = nullptr;
  std::string base, spelling;
  FileInfo info;
  if (name.empty() || names_.Split(name, &dir, &base) != 0) return;
  if (names_.Find(*dir, base, &spelling, &info) != 0 || info.type == FileInfo::Type::kDirectory)
    return;
  int err = fs_.Unlink(dir->handle.get(), spelling);
  if (err != 0 && err != ENOENT)
    Fail(DosErrorOf(err), "delete", HostSpelling(name, fs_.Separator()), err);
}

bool Files::Rename(std::string_view name, std::string_view new_base) {
  HeldDir* dir = nullptr;
  std::string base, spelling, target;
  FileInfo info, existing;
  bool renamed = false;
  if (int split = names_.Split(name, &dir, &base)) {
    Fail(split, "rename", HostSpelling(name, fs_.Separator()));
  } else if (int found = base.empty() ? ENOENT : names_.Find(*dir, base, &spelling, &info);
             found != 0) {
    // Nothing of that name is not a failure; a look that failed is.
    if (found != ENOENT) Fail(DosErrorOf(found), "rename", dir->host_path + base, found);
  } else if (info.type != FileInfo::Type::kFile) {
    Fail(kDosAccessDenied, "rename", dir->host_path + spelling,
         info.type == FileInfo::Type::kDirectory ? EISDIR : ELOOP);
  } else {
    std::string wanted(new_base);
    int taken = names_.Find(*dir, wanted, &target, &existing);
    if (taken == ENOENT) target = wanted;
    if (taken != 0 && taken != ENOENT) {
      Fail(DosErrorOf(taken), "rename", dir->host_path + wanted, taken);
    } else if (int err = fs_.Rename(dir->handle.get(), spelling, dir->handle.get(), target)) {
      Fail(DosErrorOf(err), "rename", dir->host_path + spelling, err);
    } else {
      renamed = true;
      fs_.Sync(dir->handle.get());  // the new names on the disk too
    }
  }
  RunErrorIfPending();
  return renamed;
}

bool Files::CreateLock(std::string_view name) {
  Failure failure;
  bool made = locks_.Create(name, &failure);
  if (failure.code) Fail(failure);
  return made;
}

void Files::RemoveLock(std::string_view name) {
  Failure failure;
  locks_.Remove(name, &failure);
  if (failure.code) Fail(failure);
}

void Files::RemoveHeldLocks() {
  Failure failure;
  locks_.RemoveHeld(&failure);
  if (failure.code) Fail(failure);
}

Files::OwnLock Files::TakeOwnLock(std::string_view name, OwnedHandle* held, long* holder,
                                  std::string* reason) {
  *holder = 0;
  HeldDir* dir = nullptr;
  std::string base;
  std::string shown = HostSpelling(name, fs_.Separator());
  if (int err = names_.Split(name, &dir, &base)) {
    Fail(err, "open", shown);
    return OwnLock::kFailed;
  }
  OwnedHandle file(fs_);
  OpenMode mode;  // for reading, no symlink followed, never blocking
  mode.create = mode.exclusive = true;
  int err = fs_.Open(dir->handle.get(), base, mode, file.Receive());
  bool made = err == 0;
  bool there = err == EEXIST;
  if (there) {
    mode.create = mode.exclusive = false;
    err = fs_.Open(dir->handle.get(), base, mode, file.Receive());
  }
  FileInfo info;
  const char* operation = there ? "open" : "create";
  if (err == 0) err = fs_.StatHandle(file.get(), &info);
  if (err != 0 || info.type != FileInfo::Type::kFile) {
    // A symlink (ELOOP), a directory or a FIFO in its place is refused.
    Fail(err ? DosErrorOf(err) : kDosAccessDenied, operation, dir->host_path + base, err);
    return OwnLock::kFailed;
  }
  // The mode a create gives follows the umask: 0644 whatever it is, so
  // that a member whose umask is 077 does not lock the others out.
  if (made) fs_.SetMode(file.get(), 0644);
  err = fs_.TryLock(file.get(), true);
  if (err == EWOULDBLOCK) {
    fs_.LockHolder(file.get(), holder);
    return OwnLock::kHeld;
  }
  if (err != 0) {
    *reason = strerror(err);
    *held = std::move(file);
    return OwnLock::kNoLock;
  }
  *held = std::move(file);
  return OwnLock::kTaken;
}

bool Files::ReplaceFile(std::string_view name, std::string_view bytes, ReplaceMode replace,
                        Writers writers) {
  bool placed = true;
  if (!pending_) {
    Failure failure;
    placed = Replace(name, bytes, replace, writers, &failure);
    if (failure.code) Fail(failure);
  }
  RunErrorIfPending();
  return placed;
}

bool Files::Replace(std::string_view name, std::string_view bytes, ReplaceMode replace,
                    Writers writers, Failure* failure) {
  HeldDir* dir = nullptr;
  std::string base, spelling;
  if (int err = names_.Split(name, &dir, &base)) {
    *failure = Failure{err, "create", HostSpelling(name, fs_.Separator())};
    return true;
  }
  if (base.empty()) {
    *failure = Failure{kDosFileNotFound, "create", HostSpelling(name, fs_.Separator()), ENOENT};
    return true;
  }
  FileInfo old;
  int found = names_.Find(*dir, base, &spelling, &old);
  uint32_t mode = 0666;
  if (found == 0 && (old.type != FileInfo::Type::kSymlink ||
                     fs_.Stat(dir->handle.get(), spelling, true, &old) == 0)) {
    mode = old.mode;
  } else {
    mode &= ~fs_.CreationMask();
  }
  if (writers == Writers::kOwner) mode &= ~kOthersWrite;
  return ReplaceAtomically(fs_, *dir, spelling, bytes, mode, replace, clock_.NowNs(), failure);
}

}  // namespace warden
