#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/halt.h"
#include "platform/replace_temps.h"

namespace warden {

int DosErrorOf(int err) {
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
    case EDQUOT:
    case EFBIG: return kDosWriteError;
    default: return kDosHardwareFailure;
  }
}

namespace {
// A name that could not be resolved, as the host would spell it.
std::string AsHostName(std::string_view name) {
  std::string host(name);
  for (char& c : host)
    if (c == '\\') c = '/';
  return host;
}
}  // namespace

Files::~Files() {
  for (int fd : open_) ::close(fd);
}

int Files::Open(std::string_view name, int flags, std::string* host) {
  const char* operation = flags & O_CREAT ? "create" : "open";
  int err = names_.Resolve(name, host);
  if (err != 0 || host->empty()) {
    Fail(err ? err : kDosFileNotFound, operation, AsHostName(name));
    return -1;
  }
  // Non-blocking, so that a FIFO planted in a file's place cannot hang us;
  // only regular files are DOS files.
  DosNames::Change change;
  if (flags & O_CREAT) change = names_.BeginChange(*host);
  int fd = ::open(host->c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
  if (flags & O_CREAT) names_.EndChange(change, *host, fd >= 0);
  if (fd < 0) {
    Fail(DosErrorOf(errno), operation, *host, errno);
    return -1;
  }
  struct stat st;
  bool seen = fstat(fd, &st) == 0;
  if (!seen || !S_ISREG(st.st_mode)) {
    int why = seen ? 0 : errno;  // 0: not a regular file
    ::close(fd);
    Fail(kDosAccessDenied, operation, *host, why);
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  open_.insert(fd);
  return fd;
}

namespace {
void Reset(DosFile& f, int fd, const std::string& host) {
  f = DosFile{};
  f.fd = fd;
  f.path = host;
}
}  // namespace

void Files::OpenText(DosFile& f, std::string_view name) {
  std::string host;
  Reset(f, Open(name, O_RDONLY, &host), host);
  Done();
}

void Files::CreateText(DosFile& f, std::string_view name) {
  std::string host;
  Reset(f, Open(name, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, &host), host);
  Done();
}

void Files::AppendText(DosFile& f, std::string_view name) {
  std::string host;
  int fd = Open(name, O_RDWR | O_CREAT | O_APPEND | O_NOFOLLOW, &host);
  Reset(f, fd, host);
  if (fd >= 0) {
    // DOS editors end text with a Ctrl-Z; new lines go before it.
    struct stat st;
    if (fstat(fd, &st) != 0) {
      Fail(DosErrorOf(errno), "open", host, errno);
    } else if (st.st_size > 0) {
      off_t tail = st.st_size < 128 ? st.st_size : 128;
      char bytes[128];
      ssize_t n = pread(fd, bytes, tail, st.st_size - tail);
      if (n != tail) {
        Fail(kDosReadError, "read", host,
             n < 0 ? errno : 0);  // an end we cannot read must not go uncut
      } else {
        const void* z = memchr(bytes, kCtrlZ, n);
        if (z && ftruncate(fd, st.st_size - tail + (static_cast<const char*>(z) - bytes)) != 0)
          Fail(DosErrorOf(errno), "write", host, errno);
      }
    }
  }
  Done();
}

void Files::Fill(DosFile& f) {
  if (f.buffer_pos < f.buffer.size() || f.at_end) return;
  f.buffer.resize(65536);
  f.buffer_pos = 0;
  ssize_t n;
  do {
    n = ::read(f.fd, f.buffer.data(), f.buffer.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    Fail(kDosReadError, "read", f.path, errno);
    n = 0;
  }
  f.buffer.resize(n);
  if (n == 0) f.at_end = true;
}

namespace {
// Writes all of bytes at the file's position (or its end, when appending).
// errno is 0 after a write that took nothing without saying why.
bool WriteAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = 0;
    if (n <= 0) return false;
    done += n;
  }
  return true;
}
}  // namespace

void Files::WriteLine(DosFile& f, std::string_view line) {
  // A pending code makes the write do nothing and is what gets reported.
  if (!pending_ && !f.is_open()) Fail(kDosFileNotOpen, "write", f.path);
  if (pending_) {
    Done();
    return;
  }
  std::string out(line);
  out += "\r\n";
  off_t before = lseek(f.fd, 0, SEEK_END);
  if (!WriteAll(f.fd, out)) {
    int err = errno;
    // A full disk may take part of a line: take it back, so the file ends
    // with whole lines.
    if (before >= 0 && ftruncate(f.fd, before) != 0) { /* nothing more to do */
    }
    Fail(kDosWriteError, "write", f.path, err);
  }
  Done();
}

void Files::OpenRecords(DosFile& f, std::string_view name, int record_size, bool writable) {
  std::string host;
  Reset(f, Open(name, writable ? O_RDWR | O_NOFOLLOW : O_RDONLY, &host), host);
  f.record_size = record_size;
  Done();
}

long Files::RecordCount(DosFile& f) {
  struct stat st;
  long count = 0;
  if (!f.is_open()) {
    Fail(kDosFileNotOpen, "read", f.path);
  } else if (fstat(f.fd, &st) != 0) {
    Fail(DosErrorOf(errno), "read", f.path, errno);
  } else {
    count = static_cast<long>(st.st_size / f.record_size);
  }
  Done();
  return count;
}

void Files::ReadRecord(DosFile& f, uint8_t* record) {
  if (!f.is_open()) {
    Fail(kDosFileNotOpen, "read", f.path);
  } else {
    off_t at = static_cast<off_t>(f.position) * f.record_size;
    ssize_t got = 0;
    int err = 0;
    while (got < f.record_size) {
      ssize_t n = pread(f.fd, record + got, f.record_size - got, at + got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) err = errno;
      if (n <= 0) break;
      got += n;
    }
    if (got != f.record_size) Fail(kDosReadError, "read", f.path, err);
    ++f.position;
  }
  Done();
}

void Files::WriteRecord(DosFile& f, const uint8_t* record) {
  if (!f.is_open()) {
    Fail(kDosFileNotOpen, "write", f.path);
  } else {
    off_t at = static_cast<off_t>(f.position) * f.record_size;
    // One pwrite for the whole record, so a record on disk is never half
    // old and half new unless the disk itself gives out mid-way.
    ssize_t n;
    do {
      n = pwrite(f.fd, record, f.record_size, at);
    } while (n < 0 && errno == EINTR);
    if (n != f.record_size) Fail(kDosWriteError, "write", f.path, n < 0 ? errno : 0);
    ++f.position;
  }
  Done();
}

void Files::Close(DosFile& f) {
  if (!f.is_open()) {
    Fail(kDosFileNotOpen, "close", f.path);
  } else {
    if (::close(f.fd) != 0 && errno != EINTR) Fail(DosErrorOf(errno), "close", f.path, errno);
    open_.erase(f.fd);
    f.fd = -1;
  }
  Done();
}

bool Files::FilePresent(std::string_view name) {
  std::string host;
  if (name.empty() || names_.Resolve(name, &host) != 0 || host.empty()) return false;
  struct stat st;
  return lstat(host.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool Files::FileExists(std::string_view name) {
  if (name.empty()) return false;
  std::string host;
  if (names_.Resolve(name, &host) != 0 || host.empty()) return false;
  std::string dir, base;
  SplitHostPath(host, &dir, &base);
  if (base.find_first_of("*?") != std::string::npos) return !names_.Match(dir, base).empty();
  struct stat st;
  return lstat(host.c_str(), &st) == 0;
}

void Files::Unlink(const std::string& host) {
  DosNames::Change change = names_.BeginChange(host);
  int result = ::unlink(host.c_str());
  names_.EndChange(change, host, false);
  if (result != 0 && errno != ENOENT) Fail(DosErrorOf(errno), "delete", host, errno);
}

void Files::DeleteIfPresent(std::string_view name) {
  std::string host;
  if (name.empty() || names_.Resolve(name, &host) != 0 || host.empty()) return;
  struct stat st;
  if (lstat(host.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) Unlink(host);
}

int Files::CreateLock(std::string_view name) {
  std::string host;
  int err = names_.Resolve(name, &host);
  if (err != 0 || host.empty()) {
    Fail(err ? err : kDosFileNotFound, "create", AsHostName(name));
    return -1;
  }
  struct stat st;
  if (lstat(host.c_str(), &st) == 0) {
    if (!S_ISDIR(st.st_mode)) return 0;
    Fail(kDosAccessDenied, "create", host, EISDIR);  // nobody can create a lock over a directory
    return -1;
  }
  // A new lock takes an upper-case name, as DOS gives every file, so that
  // two programs spelling the data file differently race for one name.
  std::string dir, base;
  SplitHostPath(host, &dir, &base);
  for (char& c : base)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  std::string path = dir + base;
  DosNames::Change change = names_.BeginChange(path);
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  names_.EndChange(change, path, fd >= 0);
  if (fd < 0) {
    if (errno == EEXIST) return 0;
    Fail(DosErrorOf(errno), "create", path, errno);
    return -1;
  }
  // A lock whose identity we cannot read is still ours to remove.
  if (fstat(fd, &st) == 0 || lstat(path.c_str(), &st) == 0)
    created_locks_[path] =
        LockIdentity{st.st_dev, st.st_ino, st.st_ctim.tv_sec, st.st_ctim.tv_nsec, true};
  else created_locks_[path] = LockIdentity{};
  ::close(fd);
  return 1;
}

void Files::RemoveLock(std::string_view name) {
  std::string host;
  if (names_.Resolve(name, &host) != 0 || host.empty()) return;
  RemoveLockAt(host);
}

void Files::RemoveHeldLocks() {
  std::vector<std::string> held;
  for (const auto& lock : created_locks_) held.push_back(lock.first);
  for (const std::string& host : held) RemoveLockAt(host);
  created_locks_.clear();
}

void Files::RemoveLockAt(const std::string& host) {
  struct stat st;
  bool seen = lstat(host.c_str(), &st) == 0;
  if (!seen && errno == ENOENT) return;
  auto it = created_locks_.find(host);
  if (it == created_locks_.end()) return;
  // The inode alone is not enough: a file system hands a freed inode to the
  // next new file. The change time tells a lock made later apart. A lock
  // we made but cannot look at now is deleted as DOS would, unseen.
  const LockIdentity& made = it->second;
  bool ours =
      !seen || !made.known ||
      (made.device == st.st_dev && made.inode == st.st_ino &&
       made.changed_seconds == st.st_ctim.tv_sec && made.changed_nanoseconds == st.st_ctim.tv_nsec);
  created_locks_.erase(it);
  if (ours) Unlink(host);
}

int Files::ReplaceFile(std::string_view name, std::string_view bytes, ReplaceMode replace) {
  // The result is read the way IoResult reads a create: a code still
  // pending from an untested operation before it (a lock file that could
  // not be made) is this failure, and is cleared.
  if (int pending = IoResult()) return pending;
  // Each failure is kept as a failed operation is, for its report.
  auto failed = [this](int code, const char* operation, std::string_view path, int err) {
    failure_ = Failure{code, operation, std::string(path), err};
    return code;
  };
  std::string host;
  int err = names_.Resolve(name, &host);
  if (err != 0 || host.empty())
    return failed(err ? err : kDosFileNotFound, "create", AsHostName(name), 0);
  std::string dir, base;
  SplitHostPath(host, &dir, &base);
  std::string temp = dir + ReplaceTempPattern(base);
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return failed(DosErrorOf(errno), "create", temp, errno);
  struct stat old;
  mode_t mode = 0666;
  if (stat(host.c_str(), &old) == 0) {
    mode = old.st_mode & 07777;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode &= ~mask;
  }
  int code = 0;
  if (fchmod(fd, mode) != 0) { /* the mode is a courtesy */
  }
  if (!WriteAll(fd, bytes) || fsync(fd) != 0) code = failed(kDosWriteError, "write", temp, errno);
  if (::close(fd) != 0 && code == 0) code = failed(kDosWriteError, "write", temp, errno);
  if (code == 0 && replace == ReplaceMode::kAlways && rename(temp.c_str(), host.c_str()) != 0)
    code = failed(DosErrorOf(errno), "replace", host, errno);
  if (code == 0 && replace == ReplaceMode::kOnlyIfAbsent && link(temp.c_str(), host.c_str()) != 0)
    code = errno == EEXIST ? kFileAlreadyThere : failed(DosErrorOf(errno), "create", host, errno);
  if (code != 0 || replace == ReplaceMode::kOnlyIfAbsent) ::unlink(temp.c_str());
  if (code != 0) return code;
  // The rename itself is on disk once the directory is.
  int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    fsync(dfd);
    ::close(dfd);
  }
  return 0;
}

}  // namespace warden
