// The DOS file services on Windows, through the wide-character API with
// names converted from CP437 by the project's own table. An open file is a
// C run-time descriptor over the system handle, so a DosFile is the same on
// every host. Files are shared for reading, writing and deleting, as DOS
// files are without SHARE: the game may have them open at the same time.
#include "platform/files.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/halt.h"
#include "platform/replace_temps.h"
#include "platform/win32_host.h"

#undef ReplaceFile  // windows.h's name for ReplaceFileA or ReplaceFileW

namespace warden {

int DosErrorOf(int err) {
  switch (err) {
    case ENOENT: return kDosFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG: return kDosPathNotFound;
    case EMFILE:
    case ENFILE: return kDosTooManyFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EEXIST:
    case EBUSY:
    case EINVAL: return kDosAccessDenied;
    case EROFS: return kDosWriteProtected;
    case ENOSPC:
    case EFBIG: return kDosWriteError;
    default: return kDosHardwareFailure;
  }
}

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE HandleOf(const DosFile& f) { return reinterpret_cast<HANDLE>(_get_osfhandle(f.fd)); }

void Reset(DosFile& f, int fd, const std::string& host) {
  f = DosFile{};
  f.fd = fd;
  f.path = host;
}

// A name that could not be resolved, as the host would spell it.
std::string AsHostName(std::string_view name) {
  std::string host(name);
  for (char& c : host)
    if (c == '/') c = '\\';
  return host;
}

DWORD Attributes(const std::string& host) { return GetFileAttributesW(WideName(host).c_str()); }
bool IsFile(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Writes all of bytes at the handle's position.
bool WriteAll(HANDLE h, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
    DWORD done = 0;
    if (!WriteFile(h, bytes.data(), chunk, &done, nullptr) || done == 0) return false;
    bytes.remove_prefix(done);
  }
  return true;
}

// Reads size bytes at offset; the count read.
DWORD ReadAt(HANDLE h, void* into, DWORD size, int64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  if (!ReadFile(h, into, size, &got, &at)) return 0;
  return got;
}

bool SetEnd(HANDLE h, int64_t size) {
  LARGE_INTEGER at;
  at.QuadPart = size;
  return SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && SetEndOfFile(h);
}

}  // namespace

Files::~Files() {
  for (int fd : open_) _close(fd);
}

// access and disposition as CreateFileW takes them. Only files on a disk
// are DOS files: a directory, a device or a pipe in a file's place is
// refused.
int Files::Open(std::string_view name, int flags, std::string* host) {
  const char* operation = flags & O_CREAT ? "create" : "open";
  int err = names_.Resolve(name, host);
  if (err != 0 || host->empty()) {
    Fail(err ? err : kDosFileNotFound, operation, AsHostName(name));
    return -1;
  }
  DWORD access = 0, disposition = OPEN_EXISTING;
  switch (flags & (O_RDONLY | O_WRONLY | O_RDWR)) {
    case O_WRONLY: access = GENERIC_WRITE; break;
    case O_RDWR: access = GENERIC_READ | GENERIC_WRITE; break;
    default: access = GENERIC_READ;
  }
  if ((flags & O_CREAT) && (flags & O_TRUNC)) disposition = CREATE_ALWAYS;
  else if (flags & O_CREAT) disposition = OPEN_ALWAYS;
  HANDLE h = CreateFileW(WideName(*host).c_str(), access, kShareAll, nullptr, disposition,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    Fail(DosErrorOfSystem(error), operation, *host, ErrnoOfSystem(error));
    return -1;
  }
  BY_HANDLE_FILE_INFORMATION info;
  bool disk = GetFileType(h) == FILE_TYPE_DISK;
  bool seen = disk && GetFileInformationByHandle(h, &info);
  if (!seen || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    int why = disk && !seen ? ErrnoOfSystem(GetLastError()) : 0;  // 0: not a regular file
    CloseHandle(h);
    Fail(kDosAccessDenied, operation, *host, why);
    return -1;
  }
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_BINARY);
  if (fd < 0) {
    CloseHandle(h);
    Fail(kDosTooManyFiles, operation, *host, EMFILE);
    return -1;
  }
  open_.insert(fd);
  return fd;
}

void Files::OpenText(DosFile& f, std::string_view name) {
  std::string host;
  Reset(f, Open(name, O_RDONLY, &host), host);
  Done();
}

void Files::CreateText(DosFile& f, std::string_view name) {
  std::string host;
  Reset(f, Open(name, O_WRONLY | O_CREAT | O_TRUNC, &host), host);
  Done();
}

void Files::AppendText(DosFile& f, std::string_view name) {
  std::string host;
  int fd = Open(name, O_RDWR | O_CREAT, &host);
  Reset(f, fd, host);
  if (fd >= 0) {
    // DOS editors end text with a Ctrl-Z; new lines go before it.
    HANDLE h = HandleOf(f);
    LARGE_INTEGER size;
    if (!GetFileSizeEx(h, &size)) {
      DWORD error = GetLastError();
      Fail(DosErrorOfSystem(error), "open", host, ErrnoOfSystem(error));
    } else if (size.QuadPart > 0) {
      int64_t tail = size.QuadPart < 128 ? size.QuadPart : 128;
      char bytes[128];
      DWORD n = ReadAt(h, bytes, static_cast<DWORD>(tail), size.QuadPart - tail);
      if (n != tail) {
        Fail(kDosReadError, "read", host);  // an end we cannot read must not go uncut
      } else {
        const void* z = memchr(bytes, kCtrlZ, n);
        if (z && !SetEnd(h, size.QuadPart - tail + (static_cast<const char*>(z) - bytes))) {
          DWORD error = GetLastError();
          Fail(DosErrorOfSystem(error), "write", host, ErrnoOfSystem(error));
        }
      }
    }
  }
  Done();
}

void Files::Fill(DosFile& f) {
  if (f.buffer_pos < f.buffer.size() || f.at_end) return;
  f.buffer.resize(65536);
  f.buffer_pos = 0;
  DWORD n = 0;
  if (!ReadFile(HandleOf(f), f.buffer.data(), static_cast<DWORD>(f.buffer.size()), &n, nullptr)) {
    Fail(kDosReadError, "read", f.path, ErrnoOfSystem(GetLastError()));
    n = 0;
  }
  f.buffer.resize(n);
  if (n == 0) f.at_end = true;
}

void Files::WriteLine(DosFile& f, std::string_view line) {
  // A pending code makes the write do nothing and is what gets reported.
  if (!pending_ && !f.is_open()) Fail(kDosFileNotOpen, "write", f.path);
  if (pending_) {
    Done();
    return;
  }
  std::string out(line);
  out += "\r\n";
  HANDLE h = HandleOf(f);
  LARGE_INTEGER zero{}, before{};
  bool placed = SetFilePointerEx(h, zero, &before, FILE_END);
  if (!placed || !WriteAll(h, out)) {
    int err = ErrnoOfSystem(GetLastError());
    // A full disk may take part of a line: take it back, so the file ends
    // with whole lines.
    if (placed) SetEnd(h, before.QuadPart);
    Fail(kDosWriteError, "write", f.path, err);
  }
  Done();
}

void Files::OpenRecords(DosFile& f, std::string_view name, int record_size, bool writable) {
  std::string host;
  Reset(f, Open(name, writable ? O_RDWR : O_RDONLY, &host), host);
  f.record_size = record_size;
  Done();
}

long Files::RecordCount(DosFile& f) {
  long count = 0;
  LARGE_INTEGER size;
  if (!f.is_open()) {
    Fail(kDosFileNotOpen, "read", f.path);
  } else if (!GetFileSizeEx(HandleOf(f), &size)) {
    DWORD error = GetLastError();
    Fail(DosErrorOfSystem(error), "read", f.path, ErrnoOfSystem(error));
  } else {
    count = static_cast<long>(size.QuadPart / f.record_size);
  }
  Done();
  return count;
}

void Files::ReadRecord(DosFile& f, uint8_t* record) {
  if (!f.is_open()) {
    Fail(kDosFileNotOpen, "read", f.path);
  } else {
    int64_t at = static_cast<int64_t>(f.position) * f.record_size;
    DWORD got = 0;
    while (got < static_cast<DWORD>(f.record_size)) {
      DWORD n = ReadAt(HandleOf(f), record + got, f.record_size - got, at + got);
      if (n == 0) break;
      got += n;
    }
    if (got != static_cast<DWORD>(f.record_size)) Fail(kDosReadError, "read", f.path);
    ++f.position;
  }
  Done();
}

void Files::WriteRecord(DosFile& f, const uint8_t* record) {
  if (!f.is_open()) {
    Fail(kDosFileNotOpen, "write", f.path);
  } else {
    int64_t at = static_cast<int64_t>(f.position) * f.record_size;
    // One write for the whole record, so a record on disk is never half
    // old and half new unless the disk itself gives out mid-way.
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD n = 0;
    if (!WriteFile(HandleOf(f), record, f.record_size, &n, &where) ||
        n != static_cast<DWORD>(f.record_size))
      Fail(kDosWriteError, "write", f.path, n == 0 ? ErrnoOfSystem(GetLastError()) : 0);
    ++f.position;
  }
  Done();
}

void Files::Close(DosFile& f) {
  if (!f.is_open()) {
    Fail(kDosFileNotOpen, "close", f.path);
  } else {
    if (_close(f.fd) != 0) Fail(kDosHardwareFailure, "close", f.path, errno);
    open_.erase(f.fd);
    f.fd = -1;
  }
  Done();
}

bool Files::FilePresent(std::string_view name) {
  std::string host;
  if (name.empty() || names_.Resolve(name, &host) != 0 || host.empty()) return false;
  return IsFile(Attributes(host));
}

bool Files::FileExists(std::string_view name) {
  if (name.empty()) return false;
  std::string host;
  if (names_.Resolve(name, &host) != 0 || host.empty()) return false;
  std::string dir, base;
  SplitHostPath(host, &dir, &base);
  if (base.find_first_of("*?") != std::string::npos) return !names_.Match(dir, base).empty();
  return Attributes(host) != INVALID_FILE_ATTRIBUTES;
}

void Files::Unlink(const std::string& host) {
  if (!DeleteFileW(WideName(host).c_str())) {
    DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND)
      Fail(DosErrorOfSystem(error), "delete", host, ErrnoOfSystem(error));
  }
}

void Files::DeleteIfPresent(std::string_view name) {
  std::string host;
  if (name.empty() || names_.Resolve(name, &host) != 0 || host.empty()) return;
  if (IsFile(Attributes(host))) Unlink(host);
}

namespace {

// A file's identity: the volume and the file index, which NTFS never gives
// two files at once, and the creation time, as on POSIX the change time.
// (The creation time alone would not do: Windows hands a file made right
// after a delete of the same name the old file's creation time.)
bool IdentityOf(HANDLE h, uint64_t* volume, uint64_t* index, int64_t* created) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info)) return false;
  *volume = info.dwVolumeSerialNumber;
  *index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  *created = (static_cast<int64_t>(info.ftCreationTime.dwHighDateTime) << 32) |
             info.ftCreationTime.dwLowDateTime;
  return true;
}

}  // namespace

int Files::CreateLock(std::string_view name) {
  std::string host;
  int err = names_.Resolve(name, &host);
  if (err != 0 || host.empty()) {
    Fail(err ? err : kDosFileNotFound, "create", AsHostName(name));
    return -1;
  }
  DWORD attributes = Attributes(host);
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return 0;
    Fail(kDosAccessDenied, "create", host, EISDIR);  // nobody can create a lock over a directory
    return -1;
  }
  // A new lock takes an upper-case name, as DOS gives every file.
  std::string dir, base;
  SplitHostPath(host, &dir, &base);
  for (char& c : base)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  std::string path = dir + base;
  // CREATE_NEW is the exclusive create: of two programs racing for the
  // name, exactly one makes the file.
  HANDLE h = CreateFileW(WideName(path).c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return 0;
    Fail(DosErrorOfSystem(error), "create", path, ErrnoOfSystem(error));
    return -1;
  }
  // A lock whose identity we cannot read is still ours to remove.
  LockIdentity identity;
  identity.known = IdentityOf(h, &identity.device, &identity.inode, &identity.changed_seconds);
  created_locks_[path] = identity;
  CloseHandle(h);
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
  auto it = created_locks_.find(host);
  if (it == created_locks_.end()) {
    // Made under another spelling of the same name: Windows names ignore case.
    std::string folded = FoldCase(host);
    for (it = created_locks_.begin(); it != created_locks_.end(); ++it)
      if (FoldCase(it->first) == folded) break;
  }
  std::wstring wide = WideName(host);
  // Opened for deleting, so that the file checked is the file deleted.
  HANDLE h = CreateFileW(wide.c_str(), DELETE | FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                         OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  DWORD error = h == INVALID_HANDLE_VALUE ? GetLastError() : 0;
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return;
  if (it == created_locks_.end()) {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    return;
  }
  LockIdentity made = it->second;
  created_locks_.erase(it);
  if (h == INVALID_HANDLE_VALUE) {
    // A lock we made but cannot look at now is deleted as DOS would, unseen.
    Unlink(host);
    return;
  }
  uint64_t volume, index;
  int64_t created;
  bool seen = IdentityOf(h, &volume, &index, &created);
  bool ours = !seen || !made.known ||
              (made.device == volume && made.inode == index && made.changed_seconds == created);
  if (ours) {
    FILE_DISPOSITION_INFO dispose{TRUE};
    bool deleted = SetFileInformationByHandle(h, FileDispositionInfo, &dispose, sizeof dispose);
    CloseHandle(h);
    if (!deleted) Unlink(host);
    return;
  }
  CloseHandle(h);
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
  // A new file beside the old one, under a name nobody else has: the
  // pattern's XXXXXX as mkstemp fills it, so that the next save finds and
  // removes one that a killed save left.
  std::string temp_name;
  std::wstring temp;
  HANDLE h = INVALID_HANDLE_VALUE;
  uint32_t seed = GetCurrentProcessId() * 2654435761u ^ GetTickCount();
  const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (unsigned attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
    temp_name = dir + ReplaceTempPattern(base);
    for (size_t i = temp_name.size() - 6; i < temp_name.size(); ++i) {
      seed = seed * 1103515245u + 12345u + attempt;
      temp_name[i] = letters[(seed >> 16) % (sizeof letters - 1)];
    }
    temp = WideName(temp_name);
    h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                    nullptr);
    if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (h == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    return failed(DosErrorOfSystem(error), "create", temp_name, ErrnoOfSystem(error));
  }
  int code = 0;
  // FlushFileBuffers: on the disk, not in a cache.
  if (!WriteAll(h, bytes) || !FlushFileBuffers(h))
    code = failed(kDosWriteError, "write", temp_name, ErrnoOfSystem(GetLastError()));
  if (!CloseHandle(h) && code == 0)
    code = failed(kDosWriteError, "write", temp_name, ErrnoOfSystem(GetLastError()));
  // The move replaces the old file in one step or not at all; write-through
  // returns only once the new name is on the disk.
  std::wstring target = WideName(host);
  DWORD flags = MOVEFILE_WRITE_THROUGH;
  if (replace == ReplaceMode::kAlways) flags |= MOVEFILE_REPLACE_EXISTING;
  if (code == 0 && !MoveFileExW(temp.c_str(), target.c_str(), flags)) {
    DWORD error = GetLastError();
    bool taken = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
    if (replace == ReplaceMode::kOnlyIfAbsent && taken) code = kFileAlreadyThere;
    else
      code = failed(DosErrorOfSystem(error), replace == ReplaceMode::kAlways ? "replace" : "create",
                    host, ErrnoOfSystem(error));
  }
  if (code != 0) DeleteFileW(temp.c_str());
  return code;
}

}  // namespace warden
