// The file-system seam on Windows. Names arrive as CP437 bytes and go to
// the wide-character API through the project's own table; every error is
// mapped onto the <cerrno> number a POSIX call would give. Files are
// shared for reading, writing and deleting, as DOS files are without
// SHARE: the game may have them open at the same time.
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "files/file_system.h"
#include "host/win32_host.h"

namespace warden {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

int64_t Nanoseconds(const FILETIME& time) {
  int64_t ticks = (static_cast<int64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  return (ticks - 116444736000000000LL) * 100;  // 100 ns steps since 1601
}

int64_t Nanoseconds(const LARGE_INTEGER& time) {
  FILETIME t{static_cast<DWORD>(time.QuadPart), static_cast<DWORD>(time.QuadPart >> 32)};
  return Nanoseconds(t);
}

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// What a handle of ours stands for.
// Windows refuses a file call on a directory as access denied, where
// POSIX says EISDIR: the callers tell the two apart.
int ErrnoOfFileCall(DWORD error, const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_DIRECTORY))
    return EISDIR;
  return ErrnoOfSystem(error);
}

struct Entry {
  HANDLE handle = INVALID_HANDLE_VALUE;
  bool directory = false;
  bool append = false;
  uint64_t position = 0;  // where Write goes, as a POSIX file offset
  std::wstring path;      // a directory's full path, ending with "\"
};

FileInfo InfoOf(const BY_HANDLE_FILE_INFORMATION& by, HANDLE h, bool link) {
  FileInfo info;
  if (link) info.type = FileInfo::Type::kSymlink;
  else if (by.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) info.type = FileInfo::Type::kDirectory;
  else if (GetFileType(h) == FILE_TYPE_DISK) info.type = FileInfo::Type::kFile;
  info.size = (static_cast<uint64_t>(by.nFileSizeHigh) << 32) | by.nFileSizeLow;
  info.device = by.dwVolumeSerialNumber;
  info.inode = (static_cast<uint64_t>(by.nFileIndexHigh) << 32) | by.nFileIndexLow;
  info.modified_ns = Nanoseconds(by.ftLastWriteTime);
  info.changed_ns = info.modified_ns;
  FILE_BASIC_INFO basic;
  if (GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic))
    info.changed_ns = Nanoseconds(basic.ChangeTime);
  info.mode = by.dwFileAttributes & FILE_ATTRIBUTE_READONLY ? 0444 : 0666;
  info.links = by.nNumberOfLinks;
  return info;
}

class WindowsFileSystem : public FileSystem {
 public:
  explicit WindowsFileSystem(bool os_locks) : os_locks_(os_locks) {}

  int OpenDir(int dir, const std::string& name, int* handle) override {
    std::wstring path = Path(dir, name);
    HANDLE h = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return LastErrno();
    BY_HANDLE_FILE_INFORMATION by;
    if (!GetFileInformationByHandle(h, &by) || !(by.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      CloseHandle(h);
      return ENOTDIR;
    }
    // The full path, so that a change of the current directory does not
    // move what the handle names.
    std::vector<wchar_t> full(32768);
    DWORD n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    Entry entry;
    entry.handle = h;
    entry.directory = true;
    entry.path = n > 0 && n < full.size() ? std::wstring(full.data(), n) : path;
    if (entry.path.empty() || !IsSeparator(entry.path.back())) entry.path += L'\\';
    *handle = Add(std::move(entry));
    return 0;
  }

  int Open(int dir, const std::string& name, const OpenMode& mode, int* handle) override {
    std::wstring path = Path(dir, name);
    DWORD access = (mode.read ? GENERIC_READ : 0) | (mode.write || mode.append ? GENERIC_WRITE : 0);
    DWORD disposition = OPEN_EXISTING;
    if (mode.create && mode.exclusive) disposition = CREATE_NEW;
    else if (mode.create && mode.truncate) disposition = CREATE_ALWAYS;
    else if (mode.create) disposition = OPEN_ALWAYS;
    else if (mode.truncate) disposition = TRUNCATE_EXISTING;
    // A read may open a directory, as on POSIX, so that the caller sees
    // what it is; a link in the last component is opened as itself.
    DWORD flags = FILE_ATTRIBUTE_NORMAL | (mode.no_follow ? FILE_FLAG_OPEN_REPARSE_POINT : 0) |
                  (mode.write || mode.append ? 0 : FILE_FLAG_BACKUP_SEMANTICS);
    HANDLE h = CreateFileW(path.c_str(), access, kShareAll, nullptr, disposition, flags, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      return ErrnoOfFileCall(GetLastError(), path);
    }
    BY_HANDLE_FILE_INFORMATION by;
    if (mode.no_follow && GetFileInformationByHandle(h, &by) &&
        (by.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      CloseHandle(h);
      return ELOOP;
    }
    Entry entry;
    entry.handle = h;
    entry.append = mode.append;
    *handle = Add(std::move(entry));
    return 0;
  }

  int Close(int handle) override {
    std::lock_guard<std::mutex> hold(mutex_);
    if (handle < 0 || handle >= static_cast<int>(entries_.size()) || !entries_[handle])
      return EBADF;
    bool closed = CloseHandle(entries_[handle]->handle);
    entries_[handle].reset();
    return closed ? 0 : EIO;
  }

  int Stat(int dir, const std::string& name, bool follow, FileInfo* info) override {
    std::wstring path = Path(dir, name);
    HANDLE h = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT),
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      // Some files cannot be opened even for their attributes (a paging
      // file, one held by a program that shares nothing): their name and
      // times still answer, with no identity.
      DWORD error = GetLastError();
      WIN32_FILE_ATTRIBUTE_DATA data;
      if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
          !GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return ErrnoOfSystem(error);
      *info = FileInfo{};
      info->type = data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? FileInfo::Type::kDirectory
                                                                    : FileInfo::Type::kFile;
      info->size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
      info->modified_ns = info->changed_ns = Nanoseconds(data.ftLastWriteTime);
      return 0;
    }
    BY_HANDLE_FILE_INFORMATION by;
    bool seen = GetFileInformationByHandle(h, &by);
    int err = seen ? 0 : LastErrno();
    if (seen)
      *info = InfoOf(by, h, !follow && (by.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT));
    CloseHandle(h);
    return err;
  }

  int StatHandle(int handle, FileInfo* info) override {
    HANDLE h = HandleOf(handle);
    if (h == INVALID_HANDLE_VALUE) return EBADF;
    BY_HANDLE_FILE_INFORMATION by;
    if (!GetFileInformationByHandle(h, &by)) return LastErrno();
    *info = InfoOf(by, h, by.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
    return 0;
  }

  int ReadAt(int handle, void* bytes, size_t size, uint64_t at, size_t* done) override {
    *done = 0;
    HANDLE h = HandleOf(handle);
    if (h == INVALID_HANDLE_VALUE) return EBADF;
    OVERLAPPED where = At(at);
    DWORD got = 0;
    DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    if (!ReadFile(h, bytes, chunk, &got, &where)) {
      DWORD error = GetLastError();
      if (error != ERROR_HANDLE_EOF) return ErrnoOfSystem(error);
    }
    *done = got;
    return 0;
  }

  int Write(int handle, const void* bytes, size_t size, size_t* done) override {
    Entry* entry = EntryOf(handle);
    if (!entry) return EBADF;
    // An appending handle writes at the end however long the file has
    // grown meanwhile (the offset all ones); the others at their position.
    uint64_t at = entry->append ? ~0ULL : entry->position;
    int err = WriteAll(entry->handle, bytes, size, at, done);
    if (!entry->append) entry->position += *done;
    return err;
  }

  int WriteAt(int handle, const void* bytes, size_t size, uint64_t at, size_t* done) override {
    HANDLE h = HandleOf(handle);
    if (h == INVALID_HANDLE_VALUE) return EBADF;
    return WriteAll(h, bytes, size, at, done);
  }

  int Truncate(int handle, uint64_t size) override {
    HANDLE h = HandleOf(handle);
    if (h == INVALID_HANDLE_VALUE) return EBADF;
    FILE_END_OF_FILE_INFO end;
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    if (!SetFileInformationByHandle(h, FileEndOfFileInfo, &end, sizeof end)) return LastErrno();
    return 0;
  }

  int Sync(int handle) override {
    Entry* entry = EntryOf(handle);
    if (!entry) return EBADF;
    // A directory's names reach the disk with the move that changed them
    // (MOVEFILE_WRITE_THROUGH); only files are flushed.
    if (entry->directory) return 0;
    return FlushFileBuffers(entry->handle) ? 0 : LastErrno();
  }

  // Windows files have no permission bits: the attributes stay as they are.
  int SetMode(int handle, uint32_t) override {
    return HandleOf(handle) == INVALID_HANDLE_VALUE ? EBADF : 0;
  }

  uint32_t CreationMask() override { return 0; }

  int CanWrite(int dir, const std::string& name) override {
    // A file's read-only attribute refuses its writes; what a directory's
    // rights allow only the write itself can tell on Windows.
    if (name.empty()) return 0;
    DWORD attributes = GetFileAttributesW(Path(dir, name).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return LastErrno();
    bool read_only =
        (attributes & FILE_ATTRIBUTE_READONLY) != 0 && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    return read_only ? EACCES : 0;
  }

  int FreeSpace(int dir, uint64_t* bytes) override {
    // What the user's quota leaves of the volume's free space.
    ULARGE_INTEGER available;
    std::wstring path = Path(dir, "");
    if (!GetDiskFreeSpaceExW(path.empty() ? nullptr : path.c_str(), &available, nullptr, nullptr))
      return LastErrno();
    *bytes = available.QuadPart;
    return 0;
  }
  // Windows has no file-size limit of a process: the base form's answer.

  // The first byte of the file, locked whether or not the file holds it
  // (a lock file is empty); no program reads it. A lock goes with the
  // handle's close or the process's end. Who holds one no call tells:
  // LockHolder stays ENOSYS.
  int TryLock(int handle, bool exclusive) override {
    if (!os_locks_) return ENOSYS;
    HANDLE h = HandleOf(handle);
    if (h == INVALID_HANDLE_VALUE) return EBADF;
    OVERLAPPED where = At(0);
    DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    if (LockFileEx(h, flags, 0, 1, 0, &where)) return 0;
    DWORD error = GetLastError();
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return EWOULDBLOCK;
    return ErrnoOfSystem(error);
  }

  int Rename(int from_dir, const std::string& from, int to_dir, const std::string& to) override {
    // In one step or not at all; back only once the new name is on the disk.
    if (!MoveFileExW(Path(from_dir, from).c_str(), Path(to_dir, to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return LastErrno();
    return 0;
  }

  int Link(int from_dir, const std::string& from, int to_dir, const std::string& to) override {
    if (!CreateHardLinkW(Path(to_dir, to).c_str(), Path(from_dir, from).c_str(), nullptr))
      return LastErrno();
    return 0;
  }

  int Unlink(int dir, const std::string& name) override {
    std::wstring path = Path(dir, name);
    if (DeleteFileW(path.c_str())) return 0;
    return ErrnoOfFileCall(GetLastError(), path);
  }

  int MakeDir(int dir, const std::string& name) override {
    if (!CreateDirectoryW(Path(dir, name).c_str(), nullptr)) return LastErrno();
    return 0;
  }

  int CreateTemp(int dir, const std::string& prefix, std::string* name, int* handle) override {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    uint32_t seed = GetCurrentProcessId() * 2654435761u ^ GetTickCount() ^ ++temps_;
    OpenMode mode;
    mode.write = true;
    mode.create = true;
    mode.exclusive = true;
    for (int attempt = 0; attempt < 100; ++attempt) {
      *name = prefix;
      for (int i = 0; i < 6; ++i) {
        seed = seed * 1103515245u + 12345u;
        *name += kLetters[(seed >> 16) % (sizeof kLetters - 1)];
      }
      int err = Open(dir, *name, mode, handle);
      if (err != EEXIST) return err;
    }
    return EEXIST;
  }

  int ListDir(int dir, const std::function<void(const char* name)>& each) override {
    std::wstring pattern = Path(dir, "*");
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
      DWORD error = GetLastError();
      return error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES ? 0
                                                                           : ErrnoOfSystem(error);
    }
    do {
      std::wstring_view wide = found.cFileName;
      if (wide == L"." || wide == L"..") continue;
      // A name CP437 cannot spell is one no DOS program can name.
      std::string name;
      if (Cp437Name(wide, &name)) each(name.c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return 0;
  }

  int Watch(int, int*) override { return ENOSYS; }
  int Unwatch(int) override { return 0; }
  int ReadEvents(std::vector<std::pair<int, DirEvent>>* events) override {
    events->clear();
    return 0;
  }

  // NTFS keeps 100 ns steps but may update a directory's time lazily; FAT
  // keeps two seconds. Whole seconds mean the latter.
  int64_t TimestampGranularityNs(const FileInfo& dir_info) override {
    if (dir_info.modified_ns % 1000000000 == 0) return 2000000000;
    return 20000000;
  }

  char Separator() override { return '\\'; }

  int RootLength(const std::string& path) override {
    if (path.size() >= 2 && path[1] == ':') return path.size() >= 3 && path[2] == '/' ? 3 : 2;
    if (path.rfind("//", 0) == 0) {  // \\server\share\ .
      size_t server = path.find('/', 2);
      if (server == std::string::npos) return static_cast<int>(path.size());
      size_t share = path.find('/', server + 1);
      return static_cast<int>(share == std::string::npos ? path.size() : share + 1);
    }
    return !path.empty() && path[0] == '/' ? 1 : 0;
  }

  bool NamesIgnoreCase() override { return true; }

 private:
  static int LastErrno() { return ErrnoOfSystem(GetLastError()); }

  static OVERLAPPED At(uint64_t at) {
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    return where;
  }

  static int WriteAll(HANDLE h, const void* bytes, size_t size, uint64_t at, size_t* done) {
    *done = 0;
    const char* next = static_cast<const char*>(bytes);
    while (*done < size) {
      OVERLAPPED where = At(at == ~0ULL ? at : at + *done);
      DWORD chunk = size - *done > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size - *done);
      DWORD wrote = 0;
      if (!WriteFile(h, next + *done, chunk, &wrote, &where)) return LastErrno();
      if (wrote == 0) return EIO;
      *done += wrote;
    }
    return 0;
  }

  // The wide path of name inside dir: as given when dir is kCurrentDir
  // (relative or absolute), else after the directory's own path.
  // "/" is turned into "\\", which Windows takes alike (and Wine too: it
  // takes a path that starts with "/" for one of the Unix root).
  std::wstring Path(int dir, const std::string& name) {
    std::wstring wide = WideName(name);
    for (wchar_t& c : wide)
      if (c == L'/') c = L'\\';
    if (dir == kCurrentDir) return wide;
    std::lock_guard<std::mutex> hold(mutex_);
    if (dir < 0 || dir >= static_cast<int>(entries_.size()) || !entries_[dir]) return wide;
    return entries_[dir]->path + wide;
  }

  int Add(Entry entry) {
    std::lock_guard<std::mutex> hold(mutex_);
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (!entries_[i]) {
        entries_[i] = std::make_unique<Entry>(std::move(entry));
        return static_cast<int>(i);
      }
    }
    entries_.push_back(std::make_unique<Entry>(std::move(entry)));
    return static_cast<int>(entries_.size() - 1);
  }

  Entry* EntryOf(int handle) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (handle < 0 || handle >= static_cast<int>(entries_.size())) return nullptr;
    return entries_[handle].get();
  }

  HANDLE HandleOf(int handle) {
    Entry* entry = EntryOf(handle);
    return entry ? entry->handle : INVALID_HANDLE_VALUE;
  }

  // Shared by every Files of the process, some on other threads in the
  // tests: the table is guarded; an entry belongs to whoever holds it.
  std::mutex mutex_;
  std::vector<std::unique_ptr<Entry>> entries_;
  uint32_t temps_ = 0;
  bool os_locks_;
};

}  // namespace

std::unique_ptr<FileSystem> NewWindowsFileSystem(bool os_locks) {
  return std::make_unique<WindowsFileSystem>(os_locks);
}

}  // namespace warden
