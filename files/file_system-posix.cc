#include "files/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/sysmacros.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace warden {

namespace {

// Reads errno, so it must get the system call's result before anything else can change errno.
int Err(int result) { return result < 0 ? errno : 0; }

FileInfo InfoOf(const struct stat& st) {
  FileInfo info;
  if (S_ISREG(st.st_mode)) info.type = FileInfo::Type::kFile;
  else if (S_ISDIR(st.st_mode)) info.type = FileInfo::Type::kDirectory;
  else if (S_ISLNK(st.st_mode)) info.type = FileInfo::Type::kSymlink;
  info.size = static_cast<uint64_t>(st.st_size);
  info.device = st.st_dev;
  info.inode = st.st_ino;
  info.modified_ns = st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
  info.changed_ns = st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec;
  info.mode = st.st_mode & 07777;
  info.owner = st.st_uid;
  info.links = static_cast<uint32_t>(st.st_nlink);
  return info;
}

int Dir(int dir) { return dir == kCurrentDir ? AT_FDCWD : dir; }

}  // namespace

PosixFileSystem::PosixFileSystem(bool watches, bool os_locks)
    : watches_(watches), os_locks_(os_locks) {}

PosixFileSystem::~PosixFileSystem() {
  if (inotify_ >= 0) ::close(inotify_);
}

int PosixFileSystem::OpenDir(int dir, const std::string& name, int* handle) {
  int fd;
  do {
    fd = ::openat(Dir(dir), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  // A directory may be searchable but not readable. An O_PATH handle still serves the *at calls
  // there, while ListDir, which opens it for reading, gives EACCES.
  if (fd < 0 && errno == EACCES)
    fd = ::openat(Dir(dir), name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  *handle = fd;
  return Err(fd);
}

int PosixFileSystem::Open(int dir, const std::string& name, const OpenMode& mode, int* handle) {
  int flags = mode.write ? (mode.read ? O_RDWR : O_WRONLY) : O_RDONLY;
  if (mode.append) flags |= O_APPEND;
  if (mode.create) flags |= O_CREAT;
  if (mode.exclusive) flags |= O_EXCL;
  if (mode.truncate) flags |= O_TRUNC;
  if (mode.no_follow) flags |= O_NOFOLLOW;
  int fd;
  do {
    fd = ::openat(Dir(dir), name.c_str(), flags | O_CLOEXEC | O_NONBLOCK,
                  static_cast<mode_t>(mode.permissions));
  } while (fd < 0 && errno == EINTR);
  *handle = fd;
  return Err(fd);
}

int PosixFileSystem::Close(int handle) {
  int result = ::close(handle);
  // Linux has released the descriptor even when close gives EINTR. A second close could hit a file
  // opened meanwhile under the same number, so this one counts as done.
  return result < 0 && errno != EINTR ? errno : 0;
}

int PosixFileSystem::Stat(int dir, const std::string& name, bool follow, FileInfo* info) {
  struct stat st;
  if (::fstatat(Dir(dir), name.c_str(), &st, follow ? 0 : AT_SYMLINK_NOFOLLOW) != 0) return errno;
  *info = InfoOf(st);
  return 0;
}

int PosixFileSystem::CanWrite(int dir, const std::string& name) {
  // As the effective user and groups, as the write itself will be; a
  // directory must also be searchable for a name to be made in it.
  int mode = name.empty() ? W_OK | X_OK : W_OK;
  // An empty name asks about the directory itself, which faccessat needs spelled ".".
  if (::faccessat(Dir(dir), name.empty() ? "." : name.c_str(), mode, AT_EACCESS) != 0) return errno;
  return 0;
}

int PosixFileSystem::FreeSpace(int dir, uint64_t* bytes) {
  struct statvfs vfs;
  int handle = Dir(dir);
  int err = handle == AT_FDCWD ? ::statvfs(".", &vfs) : ::fstatvfs(handle, &vfs);
  if (err != 0) return errno;
  *bytes = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
  return 0;
}

uint64_t PosixFileSystem::FileSizeLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return UINT64_MAX;
  return static_cast<uint64_t>(limit.rlim_cur);
}

int PosixFileSystem::StatHandle(int handle, FileInfo* info) {
  struct stat st;
  if (::fstat(handle, &st) != 0) return errno;
  *info = InfoOf(st);
  return 0;
}

// The end of the file is no error: the result is 0 with *done below size, or 0 when at lies at or
// past the end.
int PosixFileSystem::ReadAt(int handle, void* bytes, size_t size, uint64_t at, size_t* done) {
  // One read: a regular file gives less than asked only at its end.
  ssize_t n;
  do {
    n = ::pread(handle, bytes, size, static_cast<off_t>(at));
  } while (n < 0 && errno == EINTR);
  *done = n < 0 ? 0 : static_cast<size_t>(n);
  return n < 0 ? errno : 0;
}

// Goes on after a short write: of 10 bytes with 6 taken, the next call offers the last 4. On
// failure *done still tells how many bytes went out.
int PosixFileSystem::Write(int handle, const void* bytes, size_t size, size_t* done) {
  *done = 0;
  while (*done < size) {
    ssize_t n = ::write(handle, static_cast<const char*>(bytes) + *done, size - *done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    // Nothing taken and no error would otherwise repeat this loop without end.
    if (n == 0) return ENOSPC;
    *done += static_cast<size_t>(n);
  }
  return 0;
}

// Like Write, but the offset moves along with *done and the handle's own position stays put. On a
// handle opened with append, Linux writes at the end whatever the offset.
int PosixFileSystem::WriteAt(int handle, const void* bytes, size_t size, uint64_t at,
                             size_t* done) {
  *done = 0;
  while (*done < size) {
    ssize_t n = ::pwrite(handle, static_cast<const char*>(bytes) + *done, size - *done,
                         static_cast<off_t>(at + *done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;
    *done += static_cast<size_t>(n);
  }
  return 0;
}

int PosixFileSystem::Truncate(int handle, uint64_t size) {
  return Err(::ftruncate(handle, static_cast<off_t>(size)));
}

int PosixFileSystem::Sync(int handle) { return Err(::fsync(handle)); }

int PosixFileSystem::SetMode(int handle, uint32_t mode) { return Err(::fchmod(handle, mode)); }

uint32_t PosixFileSystem::CreationMask() {
  // umask(2) only sets: the mask is read by setting it and putting it back.
  mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

int PosixFileSystem::TryLock(int handle, bool exclusive) {
  // flock, not fcntl: an fcntl lock is the process's, so a second Files
  // of the same process would share it, and any close of the file by the
  // process (a look at the lock file) would drop it; and it needs a
  // descriptor opened for writing to be exclusive. Over NFS Linux makes a
  // flock a lock of the server's.
  if (!os_locks_) return ENOSYS;
  int result;
  do {
    result = ::flock(handle, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB);
  } while (result < 0 && errno == EINTR);
  if (result < 0 && errno == EAGAIN) return EWOULDBLOCK;
  return Err(result);
}

int PosixFileSystem::LockHolder(int handle, long* pid) {
  // A flock does not tell its holder (fcntl's F_GETLK would, but its
  // locks are the process's, above); /proc/locks lists every lock of the
  // machine with the pid that took it and the file's device and inode:
  //   "1: FLOCK  ADVISORY  WRITE 4242 fe:00:10953613 0 EOF"
  // Lines of a waiter ("1: -> FLOCK ...") are not holders.
  *pid = 0;
  struct stat st;
  if (::fstat(handle, &st) != 0) return errno;
  FILE* locks = fopen("/proc/locks", "re");
  if (!locks) return ENOSYS;
  char line[256];
  int err = ENOENT;
  while (err == ENOENT && fgets(line, sizeof line, locks)) {
    char kind[16];
    long holder = 0;
    unsigned major_number = 0, minor_number = 0;
    uint64_t inode = 0;
    if (sscanf(line, "%*d: %15s %*s %*s %ld %x:%x:%" SCNu64, kind, &holder, &major_number,
               &minor_number, &inode) != 5)
      continue;
    if (strcmp(kind, "FLOCK") != 0 || holder <= 0) continue;
    if (major_number == major(st.st_dev) && minor_number == minor(st.st_dev) &&
        inode == st.st_ino) {
      *pid = holder;
      err = 0;
    }
  }
  fclose(locks);
  return err;
}

// An existing file under the new name is replaced in one step, whereas Link gives EEXIST and
// leaves it alone.
int PosixFileSystem::Rename(int from_dir, const std::string& from, int to_dir,
                            const std::string& to) {
  return Err(::renameat(Dir(from_dir), from.c_str(), Dir(to_dir), to.c_str()));
}

int PosixFileSystem::Link(int from_dir, const std::string& from, int to_dir,
                          const std::string& to) {
  return Err(::linkat(Dir(from_dir), from.c_str(), Dir(to_dir), to.c_str(), 0));
}

int PosixFileSystem::Unlink(int dir, const std::string& name) {
  return Err(::unlinkat(Dir(dir), name.c_str(), 0));
}

int PosixFileSystem::MakeDir(int dir, const std::string& name) {
  return Err(::mkdirat(Dir(dir), name.c_str(), 0777));
}

int PosixFileSystem::CreateTemp(int dir, const std::string& prefix, std::string* name,
                                int* handle) {
  // mkostemp wants a path; the suffix is ours so the file is made by openat
  // in the directory we hold, O_EXCL so a name taken meanwhile is skipped.
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  // Time and process id together make it unlikely that two processes start on the same names.
  uint64_t seed = static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(getpid()) << 32);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = prefix;
    for (int i = 0; i < 6; ++i) {
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      // Takes the upper bits, as the low bits of such a generator repeat after short cycles. The
      // -1 leaves out the string's closing NUL, so the index runs from 0 to 61.
      candidate += kChars[(seed >> 33) % (sizeof kChars - 1)];
    }
    int fd = ::openat(Dir(dir), candidate.c_str(),
                      O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      *name = candidate;
      *handle = fd;
      return 0;
    }
    // A taken name or an interrupted call costs one attempt; the seed runs on, so the next
    // candidate differs. Other errors would meet each name alike and end the search.
    if (errno != EEXIST && errno != EINTR) return errno;
  }
  return EEXIST;
}

int PosixFileSystem::ListDir(int dir, const std::function<void(const char* name)>& each) {
  // A handle of its own, so the caller's stays where it is.
  int fd = ::openat(Dir(dir), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  DIR* d = fdopendir(fd);
  if (!d) {
    int err = errno;
    ::close(fd);
    return err;
  }
  // readdir gives null both at the end and on failure; only errno tells them apart.
  errno = 0;
  while (dirent* e = readdir(d)) {
    const char* n = e->d_name;
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
    // The name lies in readdir's buffer and holds only until the next entry is read, so the
    // callback must copy what it keeps.
    each(n);
  }
  int err = errno;
  // Closes fd too, which fdopendir took over; errno was saved first because closedir may change
  // it.
  closedir(d);
  return err;
}

int PosixFileSystem::Watch(int dir_handle, int* watch) {
  // ENOSYS is also the answer for watches turned off, which callers can tell from a real failure
  // such as ENOSPC.
  if (!watches_) return ENOSYS;
  if (inotify_ < 0) {
    inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify_ < 0) {
      // Told once (EMFILE: the user's instances are used up); later
      // directories are quietly without.
      watches_ = false;
      return errno == ENOSYS ? ENOSYS : errno;
    }
  }
  // Remote file systems tell inotify only of this machine's changes.
  struct statfs fs;
  if (fstatfs(dir_handle, &fs) == 0) {
    switch (static_cast<unsigned long>(fs.f_type)) {
      case 0x6969:
      case 0x517B:
      case 0xFF534D42:
      case 0xFE534D42:
      case 0x65735546:
      case 0x01021997:
      case 0x73757245: return EREMOTE;  // NFS, SMB, CIFS, SMB2, FUSE, 9p, Coda
    }
  }
  // The watch goes on the directory we hold, not on whatever its path names
  // by now.
  std::string path = "/proc/self/fd/" + std::to_string(dir_handle);
  int wd = inotify_add_watch(inotify_, path.c_str(),
                             IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MOVE_SELF |
                                 IN_DELETE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK);
  // The directory is held open, so ENOENT means the /proc path itself is not there, and watches
  // count as not supported.
  if (wd < 0) return errno == ENOENT ? ENOSYS : errno;
  *watch = wd;
  return 0;
}

int PosixFileSystem::Unwatch(int watch) {
  if (inotify_ < 0) return EBADF;
  // The kernel then queues IN_IGNORED for this number, which ReadEvents passes on as kLost.
  return Err(inotify_rm_watch(inotify_, watch));
}

// Empties the queue. A rename inside one directory arrives as two events, the old name removed and
// the new one added. Events read before an error stay in the list.
int PosixFileSystem::ReadEvents(std::vector<std::pair<int, DirEvent>>* events) {
  events->clear();
  if (inotify_ < 0) return 0;
  alignas(inotify_event) char buffer[16384];
  while (true) {
    ssize_t n = ::read(inotify_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno == EAGAIN ? 0 : errno;
    for (char* p = buffer; p < buffer + n;) {
      auto* e = reinterpret_cast<inotify_event*>(p);
      // Steps on before the branches below, since two of them continue. len counts the padding
      // after the name.
      p += sizeof(inotify_event) + e->len;
      DirEvent event;
      // The kernel dropped events and cannot say whose, so -1 stands for no single directory: any
      // listing may be behind.
      if (e->mask & IN_Q_OVERFLOW) {
        event.kind = DirEvent::Kind::kLost;
        events->push_back({-1, event});
        continue;
      }
      if (e->mask & (IN_MOVE_SELF | IN_DELETE_SELF | IN_IGNORED)) {
        event.kind = DirEvent::Kind::kLost;
        events->push_back({e->wd, event});
        continue;
      }
      event.kind =
          e->mask & (IN_CREATE | IN_MOVED_TO) ? DirEvent::Kind::kAdded : DirEvent::Kind::kRemoved;
      event.name = e->len ? e->name : "";
      events->push_back({e->wd, std::move(event)});
    }
    // An event takes at most 16 + 256 bytes. A read that left more room than that (under 16112 of
    // 16384 bytes) had emptied the queue, which saves a last read just to get EAGAIN.
    if (static_cast<size_t>(n) < sizeof buffer - (sizeof(inotify_event) + 256)) return 0;
  }
}

int64_t PosixFileSystem::TimestampGranularityNs(const FileInfo& dir_info) {
  // Whole seconds (FAT keeps two) where the times carry no fraction;
  // elsewhere the kernel's coarse clock, one tick of at most 10 ms, taken
  // twice for the lag of that clock behind the fine one we compare with.
  if (dir_info.modified_ns % 1000000000 == 0) return 2000000000;
  return 20000000;
}

}  // namespace warden
