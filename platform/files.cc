#include "platform/files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/halt.h"

namespace warden {

int DosErrorOf(int err) {
  switch (err) {
    case ENOENT: case ENXIO: return kDosFileNotFound;
    case ENOTDIR: case ENAMETOOLONG: return kDosPathNotFound;
    case EMFILE: case ENFILE: return kDosTooManyFiles;
    case EACCES: case EPERM: case EISDIR: case ELOOP: case EEXIST:
    case ETXTBSY: case EBUSY: case EINVAL: return kDosAccessDenied;
    case EROFS: return kDosWriteProtected;
    case ENOSPC: case EDQUOT: case EFBIG: return kDosWriteError;
    default: return kDosHardwareFailure;
  }
}

void DosFile::Release() {
  if (fd >= 0 && fs) fs->Close(fd);
  fd = -1;
}

DosFile& DosFile::operator=(DosFile&& other) noexcept {
  if (this == &other) return *this;
  Release();
  fd = other.fd;
  fs = other.fs;
  record_size = other.record_size;
  position = other.position;
  buffer = std::move(other.buffer);
  buffer_pos = other.buffer_pos;
  at_end = other.at_end;
  short_read = other.short_read;
  read_at = other.read_at;
  block = std::move(other.block);
  block_first = other.block_first;
  block_records = other.block_records;
  other.fd = -1;
  return *this;
}

int Files::IoResult() {
  int code = pending_;
  pending_ = 0;
  return code;
}

void Files::Check() {
  if (pending_ == 0 || checks_off_ > 0) return;
  int code = pending_;
  pending_ = 0;
  RunError(code);
}

void Files::Fail(int code) { pending_ = code; }

// The two presence tests of one warning (is the template there, may it be
// locked) come back to back: the second takes the first's answer. Only
// once, only with no other operation between and within a millisecond, so
// a loop that polls for a file always asks the disk.
bool Files::Recall(std::string_view name, int* found_type) {
  bool fresh = presence_.serial == serial_ && presence_.name == name &&
               fs_.NowNs() - presence_.at_ns < 1000000;
  ++serial_;
  if (fresh) *found_type = presence_.type;
  presence_.serial = 0;
  return fresh;
}

void Files::Remember(std::string_view name, int found_type) {
  presence_.name.assign(name);
  presence_.serial = serial_;
  presence_.type = found_type;
  presence_.at_ns = fs_.NowNs();
}

int Files::OpenIn(HeldDir& dir, const std::string& base, const OpenMode& mode, int* fd) {
  OpenMode existing = mode;
  existing.create = existing.exclusive = false;
  for (int attempt = 0;; ++attempt) {
    int err = fs_.Open(dir.handle, base, existing, fd);
    if (err != ENOENT) return err;
    std::string upper = UpperName(base);
    if (upper != base) {
      err = fs_.Open(dir.handle, upper, existing, fd);
      if (err != ENOENT) return err;
    }
    std::string other;
    if (int e = names_.OtherSpelling(dir, base, &other)) return e;
    if (!other.empty()) {
      err = fs_.Open(dir.handle, other, existing, fd);
      if (err != ENOENT) return err;
    }
    if (!dir.moved || attempt == 1) break;
    // The directory went from under its path: look in what the path names now.
    if (names_.Reopen(dir) != 0) return ENOTDIR;
  }
  if (!mode.create) return ENOENT;
  // No spelling of it is there: a new file takes the spelling the program
  // uses. Not exclusive: one made meanwhile in that spelling is opened.
  return fs_.Open(dir.handle, base, mode, fd);
}

void Files::Open(DosFile& f, std::string_view name, const OpenMode& mode, FileInfo* info) {
  ++serial_;
  f = DosFile{};
  HeldDir* dir = nullptr;
  std::string base;
  if (int err = names_.Split(name, &dir, &base)) {
    Fail(err);
    return;
  }
  if (base.empty()) {
    Fail(name.empty() ? kDosFileNotFound : kDosAccessDenied);
    return;
  }
  int fd = -1;
  if (int err = OpenIn(*dir, base, mode, &fd)) {
    Fail(DosErrorOf(err));
    return;
  }
  // Only regular files are DOS files.
  int err = fs_.StatHandle(fd, info);
  if (err != 0 || info->type != FileInfo::Type::kFile) {
    fs_.Close(fd);
    Fail(err ? DosErrorOf(err) : kDosAccessDenied);
    return;
  }
  f.fd = fd;
  f.fs = &fs_;
}

void Files::OpenText(DosFile& f, std::string_view name) {
  OpenMode mode;
  mode.no_follow = false;
  FileInfo info;
  Open(f, name, mode, &info);
  Done();
}

void Files::CreateText(DosFile& f, std::string_view name) {
  OpenMode mode;
  mode.read = false;
  mode.write = mode.create = mode.truncate = true;
  FileInfo info;
  Open(f, name, mode, &info);
  Done();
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
    if (fs_.ReadAt(f.fd, bytes, tail, info.size - tail, &n) != 0 || n != tail) {
      Fail(kDosReadError);  // an end we cannot read must not go uncut
    } else if (const void* z = memchr(bytes, kCtrlZ, n)) {
      if (int err = fs_.Truncate(f.fd, info.size - tail + (static_cast<const char*>(z) - bytes)))
        Fail(DosErrorOf(err));
    }
  }
  Done();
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
  if (fs_.ReadAt(f.fd, f.buffer.data(), f.buffer.size(), f.read_at, &n) != 0) {
    Fail(kDosReadError);
    n = 0;
  }
  f.short_read = n < f.buffer.size();
  f.read_at += n;
  f.buffer.resize(n);
  if (n == 0) f.at_end = true;
}

bool Files::EndOfText(DosFile& f) {
  ++serial_;
  if (!pending_ && !f.is_open()) {
    Fail(kDosFileNotOpen);
    Done();
    return true;
  }
  if (pending_) return true;
  Fill(f);
  bool end = f.at_end || static_cast<uint8_t>(f.buffer[f.buffer_pos]) == kCtrlZ;
  Done();
  return end;
}

std::string Files::ReadLine(DosFile& f) {
  ++serial_;
  std::string line;
  if (!pending_ && !f.is_open()) Fail(kDosFileNotOpen);
  if (pending_) {
    Done();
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
    if (line.size() < 255) line.push_back(static_cast<char>(c));
  }
  Done();
  return line;
}

void Files::WriteLine(DosFile& f, std::string_view line) {
  ++serial_;
  // A pending code makes the write do nothing and is what gets reported.
  if (!pending_ && !f.is_open()) Fail(kDosFileNotOpen);
  if (pending_) {
    Done();
    return;
  }
  std::string out(line);
  out += "\r\n";
  size_t done = 0;
  int err = fs_.Write(f.fd, out.data(), out.size(), &done);
  if (err != 0 || done != out.size()) {
    // A full disk may take part of a line: take it back, so the file ends
    // with whole lines.
    FileInfo info;
    if (done > 0 && fs_.StatHandle(f.fd, &info) == 0 && info.size >= done)
      fs_.Truncate(f.fd, info.size - done);
    Fail(kDosWriteError);
  }
  Done();
}

void Files::OpenRecords(DosFile& f, std::string_view name, int record_size, bool writable) {
  OpenMode mode;
  mode.write = writable;
  mode.no_follow = writable;
  FileInfo info;
  Open(f, name, mode, &info);
  f.record_size = record_size;
  Done();
}

long Files::RecordCount(DosFile& f) {
  ++serial_;
  FileInfo info;
  long count = 0;
  if (!f.is_open()) {
    Fail(kDosFileNotOpen);
  } else if (int err = fs_.StatHandle(f.fd, &info)) {
    Fail(DosErrorOf(err));
  } else {
    count = static_cast<long>(info.size / f.record_size);
  }
  Done();
  return count;
}

void Files::Seek(DosFile& f, long record) {
  ++serial_;
  if (!f.is_open()) Fail(kDosFileNotOpen);
  else f.position = record;
  Done();
}

namespace {
// The read-ahead of a file of records: whole records, about 64 KB.
constexpr size_t kBlockBytes = 65536;
}  // namespace

void Files::ReadRecord(DosFile& f, uint8_t* record) {
  ++serial_;
  if (!f.is_open()) {
    Fail(kDosFileNotOpen);
  } else {
    size_t size = static_cast<size_t>(f.record_size);
    if (f.position < f.block_first || f.position >= f.block_first + f.block_records) {
      // Records ahead are read with this one; a record we write back is
      // written into the block too, so what is read equals a read of each.
      size_t records = kBlockBytes / size ? kBlockBytes / size : 1;
      f.block.resize(records * size);
      size_t n = 0;
      int err = fs_.ReadAt(f.fd, f.block.data(), f.block.size(),
                           static_cast<uint64_t>(f.position) * size, &n);
      f.block_first = f.position;
      f.block_records = err ? 0 : static_cast<long>(n / size);
    }
    if (f.position < f.block_first + f.block_records)
      memcpy(record, f.block.data() + (f.position - f.block_first) * size, size);
    else
      Fail(kDosReadError);
    ++f.position;
  }
  Done();
}

void Files::WriteRecord(DosFile& f, const uint8_t* record) {
  ++serial_;
  if (!f.is_open()) {
    Fail(kDosFileNotOpen);
  } else {
    size_t size = static_cast<size_t>(f.record_size);
    // One write for the whole record, so a record on disk is never half
    // old and half new unless the disk itself gives out mid-way.
    size_t n = 0;
    int err = fs_.WriteAt(f.fd, record, size, static_cast<uint64_t>(f.position) * size, &n);
    if (err != 0 || n != size) Fail(kDosWriteError);
    if (f.position >= f.block_first && f.position < f.block_first + f.block_records)
      memcpy(f.block.data() + (f.position - f.block_first) * size, record, size);
    ++f.position;
  }
  Done();
}

void Files::Close(DosFile& f) {
  ++serial_;
  if (!f.is_open()) {
    Fail(kDosFileNotOpen);
  } else {
    int err = fs_.Close(f.fd);
    f.fd = -1;
    f = DosFile{};
    if (err) Fail(DosErrorOf(err));
  }
  Done();
}

bool Files::FilePresent(std::string_view name) {
  int type = -1;
  if (!Recall(name, &type)) {
    HeldDir* dir = nullptr;
    std::string base, spelling;
    FileInfo info;
    if (!name.empty() && names_.Split(name, &dir, &base) == 0 &&
        names_.Find(*dir, base, &spelling, &info) == 0)
      type = static_cast<int>(info.type);
    Remember(name, type);
  }
  return type >= 0 && type != static_cast<int>(FileInfo::Type::kDirectory);
}

bool Files::FileExists(std::string_view name) {
  int type = -1;
  if (!Recall(name, &type)) {
    HeldDir* dir = nullptr;
    std::string base, spelling;
    FileInfo info;
    if (!name.empty() && names_.Split(name, &dir, &base) == 0) {
      if (base.empty()) return true;  // "GAME\\": the directory itself
      if (base.find_first_of("*?") != std::string::npos)
        return !names_.Match(*dir, base).empty();
      if (names_.Find(*dir, base, &spelling, &info) == 0) type = static_cast<int>(info.type);
    }
    Remember(name, type);
  }
  return type >= 0;
}

void Files::DeleteIfPresent(std::string_view name) {
  ++serial_;
  HeldDir* dir = nullptr;
  std::string base, spelling;
  FileInfo info;
  if (name.empty() || names_.Split(name, &dir, &base) != 0) return;
  if (names_.Find(*dir, base, &spelling,
      &info) != 0 || info.type == FileInfo::Type::kDirectory) return;
  int err = fs_.Unlink(dir->handle, spelling);
  if (err != 0 && err != ENOENT) Fail(DosErrorOf(err));
}

namespace {
// A lock by its directory (whatever the spelling of its path) and its name.
std::string LockKey(const HeldDir& dir, const std::string& base) {
  return std::to_string(dir.device) + ":" + std::to_string(dir.inode) + "/" + FoldCase(base);
}
}  // namespace

bool Files::CreateLock(std::string_view name) {
  ++serial_;
  HeldDir* dir = nullptr;
  std::string base;
  if (int err = names_.Split(name, &dir, &base)) {
    Fail(err);
    return false;
  }
  if (base.empty()) {
    Fail(kDosFileNotFound);
    return false;
  }
  // Any spelling of it there is the lock taken. The upper-case one is left
  // to the exclusive create below, which tests and makes it in one call.
  std::string upper = UpperName(base);
  FileInfo info;
  std::string other;
  int err = upper == base ? ENOENT : fs_.Stat(dir->handle, base, false, &info);
  if (err == ENOENT && names_.OtherSpelling(*dir, base, &other) == 0 && !other.empty())
    err = fs_.Stat(dir->handle, other, false, &info);
  if (err == 0) {
    if (info.type != FileInfo::Type::kDirectory) return false;  // there
    Fail(kDosAccessDenied);  // nobody can create a lock over a directory
    return false;
  }
  // A new lock takes an upper-case name, as DOS gives every file, so that
  // two programs spelling the data file differently race for one name.
  OpenMode mode;
  mode.read = false;
  mode.write = mode.create = mode.exclusive = true;
  int fd = -1;
  err = fs_.Open(dir->handle, upper, mode, &fd);
  if (err == EEXIST) {
    if (fs_.Stat(dir->handle, upper, false, &info) == 0 &&
        info.type == FileInfo::Type::kDirectory) {
      Fail(kDosAccessDenied);
      return false;
    }
    return false;
  }
  if (err) {
    Fail(DosErrorOf(err));
    return false;
  }
  // A lock whose identity we cannot read is still ours to remove.
  LockIdentity made;
  made.spelling = upper;
  if (fs_.StatHandle(fd, &info) == 0 || fs_.Stat(dir->handle, upper, false, &info) == 0)
    made = LockIdentity{upper, info.device, info.inode, info.changed_ns, true};
  created_locks_[LockKey(*dir, base)] = made;
  fs_.Close(fd);
  return true;
}

void Files::RemoveLock(std::string_view name) {
  ++serial_;
  HeldDir* dir = nullptr;
  std::string base;
  if (names_.Split(name, &dir, &base) != 0) return;
  auto it = created_locks_.find(LockKey(*dir, base));
  if (it == created_locks_.end()) return;
  LockIdentity made = it->second;
  created_locks_.erase(it);
  FileInfo info;
  int err = fs_.Stat(dir->handle, made.spelling, false, &info);
  if (err == ENOENT) return;
  // The inode alone is not enough: a file system hands a freed inode to the
  // next new file. The change time tells a lock made later apart. A lock
  // we made but cannot look at now is deleted as DOS would, unseen.
  bool ours = err != 0 || !made.known ||
              (made.device == info.device && made.inode == info.inode &&
               made.changed_ns == info.changed_ns);
  if (!ours) return;
  err = fs_.Unlink(dir->handle, made.spelling);
  if (err != 0 && err != ENOENT) Fail(DosErrorOf(err));
}

bool Files::ReplaceFile(std::string_view name, std::string_view bytes, ReplaceMode replace) {
  ++serial_;
  int code = pending_ ? 0 : Replace(name, bytes, replace);
  if (code == kNameTaken) return false;
  if (code) Fail(code);
  Done();
  return true;
}

int Files::Replace(std::string_view name, std::string_view bytes, ReplaceMode replace) {
  HeldDir* dir = nullptr;
  std::string base, spelling;
  if (int err = names_.Split(name, &dir, &base)) return err;
  if (base.empty()) return kDosFileNotFound;
  FileInfo old;
  int found = names_.Find(*dir, base, &spelling, &old);
  uint32_t mode = 0666;
  if (found == 0 && (old.type != FileInfo::Type::kSymlink ||
                     fs_.Stat(dir->handle, spelling, true, &old) == 0)) {
    mode = old.mode;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode &= ~mask;
  }
  std::string temp;
  int fd = -1;
  if (int err = fs_.CreateTemp(dir->handle, "." + spelling + ".", &temp,
      &fd)) return DosErrorOf(err);
  int code = 0;
  if (fs_.SetMode(fd, mode) != 0) { /* the mode is a courtesy */ }
  size_t done = 0;
  if (fs_.Write(fd, bytes.data(), bytes.size(), &done) != 0 || done != bytes.size())
    code = kDosWriteError;
  else if (fs_.Sync(fd) != 0)
    code = kDosWriteError;
  if (fs_.Close(fd) != 0 && code == 0) code = kDosWriteError;
  if (code == 0 && replace == ReplaceMode::kAlways) {
    if (int err = fs_.Rename(dir->handle, temp, dir->handle, spelling)) code = DosErrorOf(err);
  }
  if (code == 0 && replace == ReplaceMode::kOnlyIfAbsent) {
    if (int err = fs_.Link(dir->handle, temp, dir->handle, spelling))
      code = err == EEXIST ? kNameTaken : DosErrorOf(err);
  }
  if (code != 0 || replace == ReplaceMode::kOnlyIfAbsent) fs_.Unlink(dir->handle, temp);
  if (code != 0) return code;
  // The rename itself is on disk once the directory is.
  fs_.Sync(dir->handle);
  return 0;
}

}  // namespace warden
