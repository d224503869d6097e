// The tests' fault wrapper of the file system seam: any form of the seam
// with calls that fail or stop the program at a chosen moment.
#ifndef STATWARDEN_TESTS_FAULTY_FILE_SYSTEM_H_
#define STATWARDEN_TESTS_FAULTY_FILE_SYSTEM_H_

#include <cerrno>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "files/file_system.h"

namespace warden {

// The calls of a FileSystem, each counted; the plan picks calls by their
// operation (and, for named calls, a part of the name) and fails them with
// a chosen error, or stops the program there (a crash point: _exit at once,
// nothing flushed, no lock removed). Used by the in-process fault tests.
class FaultyFileSystem : public FileSystem {
 public:
  enum class Op {
    kOpenDir,
    kOpen,
    kClose,
    kStat,
    kStatHandle,
    kReadAt,
    kWrite,
    kWriteAt,
    kTruncate,
    kSync,
    kSetMode,
    kRename,
    kLink,
    kUnlink,
    kCreateTemp,
    kListDir,
    kWatch,
    kReadEvents,
    kMakeDir,
    kCanWrite,
    kLock,
    kLockHolder,
    kAny
  };
  static const char* OpName(Op op);

  struct Fault {
    Op op = Op::kAny;
    std::string name_part;      // "" for any; else the call's name must hold it
    int nth = 1;                // the first matching call that fails (1-based)
    bool from_then_on = false;  // every matching call from the nth on
    int error = EIO;
    bool stop = false;  // _exit(kStopExitCode) instead of failing
  };
  static constexpr int kStopExitCode = 86;

  explicit FaultyFileSystem(FileSystem& real) : real_(real) {}

  void Inject(const Fault& fault) { faults_.push_back({fault, 0}); }
  void Clear() { faults_.clear(); }
  // Runs after every call that succeeded (op, name), before it returns:
  // lets a test act as another program at an exact moment.
  std::function<void(Op, const std::string&)> after_call;
  // Every call made, in order (op and name), when recording.
  bool record = false;
  std::vector<std::pair<Op, std::string>> calls;
  long count(Op op) const;
  long total() const { return static_cast<long>(calls.size()); }
  // The number of faults injected so far.
  int injected() const { return injected_; }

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
  uint32_t CreationMask() override { return real_.CreationMask(); }
  int CanWrite(int dir, const std::string& name) override;
  int FreeSpace(int dir, uint64_t* bytes) override { return real_.FreeSpace(dir, bytes); }
  uint64_t FileSizeLimit() override { return real_.FileSizeLimit(); }
  int TryLock(int handle, bool exclusive) override;
  int LockHolder(int handle, long* pid) override;
  int Rename(int from_dir, const std::string& from, int to_dir, const std::string& to) override;
  int Link(int from_dir, const std::string& from, int to_dir, const std::string& to) override;
  int Unlink(int dir, const std::string& name) override;
  int MakeDir(int dir, const std::string& name) override;
  int CreateTemp(int dir, const std::string& prefix, std::string* name, int* handle) override;
  int ListDir(int dir, const std::function<void(const char* name)>& each) override;
  int Watch(int dir_handle, int* watch) override;
  int Unwatch(int watch) override { return real_.Unwatch(watch); }
  int ReadEvents(std::vector<std::pair<int, DirEvent>>* events) override;
  int64_t TimestampGranularityNs(const FileInfo& info) override {
    return real_.TimestampGranularityNs(info);
  }
  char Separator() override { return real_.Separator(); }
  int RootLength(const std::string& path) override { return real_.RootLength(path); }
  bool NamesIgnoreCase() override { return real_.NamesIgnoreCase(); }

 private:
  // 0 to go ahead, else the error the call fails with.
  int Before(Op op, const std::string& name);
  int After(Op op, const std::string& name, int result);

  FileSystem& real_;
  struct Planned {
    Fault fault;
    int seen;
  };
  std::vector<Planned> faults_;
  int injected_ = 0;
};

}  // namespace warden

#endif
