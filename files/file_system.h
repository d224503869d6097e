// The host calls that Files makes, behind one interface, as ninja's
// DiskInterface and leveldb's Env: PosixFileSystem makes them on Linux,
// the Windows form beside it, and the tests' fault wrapper
// (tests/faulty_file_system.h) wraps any of them to fail or stop at a
// chosen call, without Files changing.
//
// Shape of the seam.
// - Every file and directory is reached through a handle (an int, -1 for
//   none: a POSIX descriptor, or an index into a Windows form's own table
//   of HANDLEs): a directory handle is opened once and names inside it are
//   given relative to it, as the *at calls take them. kCurrentDir stands
//   for the process's current directory; Open/OpenDir/Stat also take an
//   absolute path when dir is kCurrentDir.
// - Every call returns 0 or a host error as a <cerrno> number (ENOENT,
//   EACCES, EEXIST, ENOSPC, ...; std::errc names the same numbers), so the
//   DOS mapping lives in one place above the seam. A Windows form maps its
//   GetLastError codes onto these numbers.
// - Names are bytes, passed as given; no case folding happens below the
//   seam (a Windows form will fold by itself: that is fine, Files only
//   asks, it never relies on two spellings being two files).
// - Files relies on: an exclusive create that fails with EEXIST when any
//   file has the name (the lock protocol), Rename replacing its target in
//   one step, Link failing with EEXIST, and a watch that reports every
//   change another process has finished before ReadEvents returns.
// - Nothing here is POSIX-only except what is marked so: the watch calls
//   are optional (a form without them returns ENOSYS and Files falls back
//   to timestamps), and FileInfo's identity is (device, inode) on POSIX,
//   (volume serial, file index) on Windows.
#ifndef STATWARDEN_FILES_FILE_SYSTEM_H_
#define STATWARDEN_FILES_FILE_SYSTEM_H_

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace warden {

constexpr int kCurrentDir = -100;  // AT_FDCWD's role; never a real handle

struct FileInfo {
  enum class Type { kFile, kDirectory, kSymlink, kOther };
  Type type = Type::kOther;
  uint64_t size = 0;
  uint64_t device = 0;  // with inode: the file's identity
  uint64_t inode = 0;
  int64_t modified_ns = 0;  // last change of the contents (for a directory: its names)
  int64_t changed_ns = 0;   // last change of the contents or the metadata
  uint32_t mode = 0;        // permission bits, 07777 on POSIX
  uint32_t owner = 0;       // the owning user: its uid on POSIX, 0 on Windows
  uint32_t links = 1;       // names of it; 0 for a directory removed while held
};

// How a file is opened. Every open is close-on-exec and never blocks (a
// FIFO planted in a file's place cannot hang us).
struct OpenMode {
  bool read = true;
  bool write = false;
  bool append = false;     // every write at the end
  bool create = false;     // made when missing
  bool exclusive = false;  // with create: fails with EEXIST when there
  bool truncate = false;
  bool no_follow = true;  // a symlink in the last component fails (ELOOP)
  // The permission bits of a file the open creates, before the umask takes
  // its own out: set when they are made, so no other user can open the new
  // file for writing before a later change of mode (ignored on Windows).
  uint32_t permissions = 0666;
};

// One changed name inside a watched directory.
struct DirEvent {
  enum class Kind { kAdded, kRemoved, kLost };  // kLost: events were dropped, re-read
  Kind kind = Kind::kAdded;
  std::string name;
};

class FileSystem {
 public:
  FileSystem() = default;
  virtual ~FileSystem() = default;
  // A form holds descriptors (the watches, the held directories' handles).
  FileSystem(const FileSystem&) = delete;
  FileSystem& operator=(const FileSystem&) = delete;

  // Opens a directory (follows symlinks, as a path component does). A
  // directory that may be searched but not read still gives a handle, good
  // for the names inside it but not for a listing (POSIX: O_PATH).
  virtual int OpenDir(int dir, const std::string& name, int* handle) = 0;
  virtual int Open(int dir, const std::string& name, const OpenMode& mode, int* handle) = 0;
  virtual int Close(int handle) = 0;

  // Stat of a name (follow: through a symlink in the last component) and
  // of an open handle.
  virtual int Stat(int dir, const std::string& name, bool follow, FileInfo* info) = 0;
  virtual int StatHandle(int handle, FileInfo* info) = 0;

  // Reads and writes. *done is how many bytes moved. ReadAt is one read:
  // less than asked is the end of the file. Writes go on until all is
  // written or fail (ENOSPC for a full disk), *done saying how much went.
  // Write goes to the end when the file was opened for appending.
  virtual int ReadAt(int handle, void* bytes, size_t size, uint64_t at, size_t* done) = 0;
  virtual int Write(int handle, const void* bytes, size_t size, size_t* done) = 0;
  virtual int WriteAt(int handle, const void* bytes, size_t size, uint64_t at, size_t* done) = 0;
  virtual int Truncate(int handle, uint64_t size) = 0;
  virtual int Sync(int handle) = 0;
  virtual int SetMode(int handle, uint32_t mode) = 0;
  // The permission bits that a create leaves out of a new file's mode (the
  // process's umask on POSIX; 0 where files have no such bits), so that a
  // file made by another way gets the mode a plain create would give it.
  virtual uint32_t CreationMask() = 0;

  // Whether this process may write the named file, or, for an empty name,
  // make and remove names in the directory itself: 0 or the error a write
  // would meet (EACCES, EROFS, ...), tested without writing, for a run
  // that forecasts its writes. A form that cannot tell answers 0; the
  // forecast then leaves the refusal to the real write.
  virtual int CanWrite(int dir, const std::string& name) {
    (void)dir;
    (void)name;
    return 0;
  }

  // The bytes a write may still add on the file system that holds the
  // directory (what this user may use of its free space), and the largest
  // size a file may grow to by this process's writes (the file-size limit,
  // ulimit -f; UINT64_MAX for none), for a run that forecasts its writes.
  // A form that cannot tell answers UINT64_MAX.
  virtual int FreeSpace(int dir, uint64_t* bytes) {
    (void)dir;
    *bytes = UINT64_MAX;
    return 0;
  }
  virtual uint64_t FileSizeLimit() { return UINT64_MAX; }
  // OS locks, which the system drops when the handle is closed or the
  // process ends however it ends: they tell our own programs apart from
  // the game and DOS programs, which take none. A lock is one open
  // handle's (flock on POSIX: two opens in one process conflict as two
  // processes do, closing another handle of the file drops nothing, and
  // a descriptor opened for reading may take it; LockFileEx on Windows),
  // and is never waited for here: 0 when taken, EWOULDBLOCK when another
  // handle holds one that conflicts. Closing the handle lets it go.
  virtual int TryLock(int handle, bool exclusive) = 0;
  // The process that holds an OS lock on the open file: 0 and its pid, or
  // ENOENT when none is found (let go meanwhile, or held on another
  // machine), ENOSYS where the host cannot tell (Windows).
  virtual int LockHolder(int handle, long* pid) {
    (void)handle;
    *pid = 0;
    return ENOSYS;
  }

  // Names. Rename replaces what has the new name; Link gives a file a
  // second name only when nothing has it (EEXIST otherwise).
  virtual int Rename(int from_dir, const std::string& from, int to_dir, const std::string& to) = 0;
  virtual int Link(int from_dir, const std::string& from, int to_dir, const std::string& to) = 0;
  virtual int Unlink(int dir, const std::string& name) = 0;
  // Makes a directory (EEXIST when any file has the name).
  virtual int MakeDir(int dir, const std::string& name) = 0;
  // A new file "prefix" + a unique suffix, opened for writing; *name is
  // the name it got.
  virtual int CreateTemp(int dir, const std::string& prefix, std::string* name, int* handle) = 0;

  // Every name in a directory but "." and "..", from its start, one call
  // of each per name (nothing kept: a directory of 200,000 names costs no
  // more memory than its longest name).
  virtual int ListDir(int dir, const std::function<void(const char* name)>& each) = 0;

  // Watches (inotify on Linux; optional). Watch asks for the names added to
  // or removed from an open directory; ReadEvents gives what happened since
  // the last call, without waiting. Watch fails with ENOSYS where watches
  // are off on purpose or not part of the form, with EREMOTE on a file
  // system whose changes a watch would not all see, and with the host's
  // error otherwise (ENOSPC: the watch table is full). Every change that another process has
  // finished before ReadEvents is called is in its answer.
  virtual int Watch(int dir_handle, int* watch) = 0;
  virtual int Unwatch(int watch) = 0;
  virtual int ReadEvents(std::vector<std::pair<int, DirEvent>>* events) = 0;

  // The coarsest step of a directory's modification time on the file
  // system that holds it (a change within it may leave the time as it was).
  virtual int64_t TimestampGranularityNs(const FileInfo& dir_info) = 0;

  // The host's path syntax and name rule, as DosNames needs them (the
  // POSIX ones here). The separator the host spells a path with. The length
  // of the root at the start of a path whose separators are all "/": 0 for
  // a relative path, -1 for one that names nothing on this host (a drive
  // letter on POSIX; on Windows it is the drive). Whether the host's own
  // lookup already ignores the case of names, so that no listing is needed
  // for another spelling (Windows).
  virtual char Separator() { return '/'; }
  virtual int RootLength(const std::string& path) {
    if (path.size() >= 2 && path[1] == ':') return -1;
    return !path.empty() && path[0] == '/' ? 1 : 0;
  }
  virtual bool NamesIgnoreCase() { return false; }
};

// The calls as Linux makes them. With watches off (or where inotify cannot
// be had) Watch returns ENOSYS. With os_locks off TryLock returns ENOSYS,
// as on a host without such locks: the form of the game's stand-in in the
// tests, since the game takes none and sees none. POSIX-only.
class PosixFileSystem : public FileSystem {
 public:
  explicit PosixFileSystem(bool watches = true, bool os_locks = true);
  ~PosixFileSystem() override;
  PosixFileSystem(const PosixFileSystem&) = delete;
  PosixFileSystem& operator=(const PosixFileSystem&) = delete;

  int OpenDir(int dir, const std::string& name, int* handle) override;
  int Open(int dir, const std::string& name, const OpenMode& mode, int* handle) override;
  int Close(int handle) override;
  int Stat(int dir, const std::string& name, bool follow, FileInfo* info) override;
  int StatHandle(int handle, FileInfo* info) override;
  int ReadAt(int handle, void* bytes, size_t size, uint64_t at, size_t* done) override;
  int Write(int handle, const void* bytes, size_t size, size_t* done) override;
  int WriteAt(int handle, const void* bytes, size_t size, uint64_t at, size_t* done) override;
  int Truncate(int handle, uint64_t size) override;
  int Sync(int handle) override;
  int SetMode(int handle, uint32_t mode) override;
  uint32_t CreationMask() override;
  int CanWrite(int dir, const std::string& name) override;
  int FreeSpace(int dir, uint64_t* bytes) override;
  uint64_t FileSizeLimit() override;
  int TryLock(int handle, bool exclusive) override;
  int LockHolder(int handle, long* pid) override;
  int Rename(int from_dir, const std::string& from, int to_dir, const std::string& to) override;
  int Link(int from_dir, const std::string& from, int to_dir, const std::string& to) override;
  int Unlink(int dir, const std::string& name) override;
  int MakeDir(int dir, const std::string& name) override;
  int CreateTemp(int dir, const std::string& prefix, std::string* name, int* handle) override;
  int ListDir(int dir, const std::function<void(const char* name)>& each) override;
  int Watch(int dir_handle, int* watch) override;
  int Unwatch(int watch) override;
  int ReadEvents(std::vector<std::pair<int, DirEvent>>* events) override;
  int64_t TimestampGranularityNs(const FileInfo& dir_info) override;

 private:
  bool watches_;
  bool os_locks_;
  int inotify_ = -1;  // opened at the first Watch
};

// The calls as Windows makes them (file_system-win32.cc): names from their
// CP437 bytes through the wide-character API, handles an index into its
// own table of HANDLEs, a directory handle the directory held open with
// its full path (the names inside it are reached by path: Windows has no
// *at calls). No watches: Files keeps to the timestamps there, and the
// system's own lookup ignores case. With os_locks off TryLock returns
// ENOSYS, as PosixFileSystem's. Windows-only.
std::unique_ptr<FileSystem> NewWindowsFileSystem(bool os_locks = true);

}  // namespace warden

#endif
