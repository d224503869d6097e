/*
 * Wraps a real file system so that tests can make chosen calls fail, or end the process at them.
 * Nearly every method here takes the same path: Before records the call and checks it against the
 * planned faults, the real call runs only if none fires, and After tells the test's callback of a
 * success. Calls on a handle pass an empty name, so a fault with a name part never matches them.
 */
#include "tests/faulty_file_system.h"

#include <unistd.h>

namespace warden {

// The names are indexed by the enum's value, so their order must follow Op exactly; a new Op needs
// its name at the same position.
const char* FaultyFileSystem::OpName(Op op) {
  static const char* const kNames[] = {
      "opendir", "open",      "close",     "stat",        "fstat",  "pread",
      "write",   "pwrite",    "ftruncate", "fsync",       "fchmod", "rename",
      "link",    "unlink",    "mkstemp",   "listdir",     "watch",  "read-events",
      "mkdir",   "can-write", "flock",     "lock-holder", "any"};
  return kNames[static_cast<int>(op)];
}

// Counts recorded calls only: with record off it gives 0. Calls that were made to fail count too,
// since Before records them first.
long FaultyFileSystem::count(Op op) const {
  long n = 0;
  for (const auto& call : calls)
    if (op == Op::kAny || call.first == op) ++n;
  return n;
}

// Each fault keeps its own tally of matching calls. With nth 2, the first match passes, the second
// fails and the third passes again, unless from_then_on is set. The first fault to fire ends the
// loop, so faults planned after it do not count that call.
int FaultyFileSystem::Before(Op op, const std::string& name) {
  if (record) calls.emplace_back(op, name);
  for (Planned& planned : faults_) {
    const Fault& f = planned.fault;
    if (f.op != Op::kAny && f.op != op) continue;
    if (!f.name_part.empty() && name.find(f.name_part) == std::string::npos) continue;
    ++planned.seen;
    if (planned.seen == f.nth || (f.from_then_on && planned.seen > f.nth)) {
      ++injected_;
      if (f.stop) _exit(kStopExitCode);
      return f.error;
    }
  }
  return 0;
}

// The callback may plan new faults: Before's walk over the list has ended by now, and they apply
// from the next call on.
int FaultyFileSystem::After(Op op, const std::string& name, int result) {
  if (result == 0 && after_call) after_call(op, name);
  return result;
}

// A macro, not a function, because the real call must not be evaluated until Before has returned
// 0.
#define WARDEN_FAULT(op, name, call)            \
  do {                                          \
    if (int err = Before(op, name)) return err; \
    return After(op, name, call);               \
  } while (0)

int FaultyFileSystem::OpenDir(int dir, const std::string& name, int* handle) {
  WARDEN_FAULT(Op::kOpenDir, name, real_.OpenDir(dir, name, handle));
}
int FaultyFileSystem::Open(int dir, const std::string& name, const OpenMode& mode, int* handle) {
  WARDEN_FAULT(Op::kOpen, name, real_.Open(dir, name, mode, handle));
}
int FaultyFileSystem::Close(int handle) {
  // A failed close still lets the descriptor go, as on Linux.
  if (int err = Before(Op::kClose, "")) {
    real_.Close(handle);
    return err;
  }
  return After(Op::kClose, "", real_.Close(handle));
}
int FaultyFileSystem::Stat(int dir, const std::string& name, bool follow, FileInfo* info) {
  WARDEN_FAULT(Op::kStat, name, real_.Stat(dir, name, follow, info));
}
int FaultyFileSystem::CanWrite(int dir, const std::string& name) {
  WARDEN_FAULT(Op::kCanWrite, name, real_.CanWrite(dir, name));
}
int FaultyFileSystem::TryLock(int handle, bool exclusive) {
  WARDEN_FAULT(Op::kLock, "", real_.TryLock(handle, exclusive));
}
int FaultyFileSystem::LockHolder(int handle, long* pid) {
  *pid = 0;
  // The pid is zeroed first, so an injected failure leaves no stale holder.
  WARDEN_FAULT(Op::kLockHolder, "", real_.LockHolder(handle, pid));
}
int FaultyFileSystem::StatHandle(int handle, FileInfo* info) {
  WARDEN_FAULT(Op::kStatHandle, "", real_.StatHandle(handle, info));
}
int FaultyFileSystem::ReadAt(int handle, void* bytes, size_t size, uint64_t at, size_t* done) {
  *done = 0;
  // An injected failure reports 0 bytes done, never a partial read.
  WARDEN_FAULT(Op::kReadAt, "", real_.ReadAt(handle, bytes, size, at, done));
}
int FaultyFileSystem::Write(int handle, const void* bytes, size_t size, size_t* done) {
  *done = 0;
  WARDEN_FAULT(Op::kWrite, "", real_.Write(handle, bytes, size, done));
}
int FaultyFileSystem::WriteAt(int handle, const void* bytes, size_t size, uint64_t at,
                              size_t* done) {
  *done = 0;
  WARDEN_FAULT(Op::kWriteAt, "", real_.WriteAt(handle, bytes, size, at, done));
}
int FaultyFileSystem::Truncate(int handle, uint64_t size) {
  WARDEN_FAULT(Op::kTruncate, "", real_.Truncate(handle, size));
}
int FaultyFileSystem::Sync(int handle) { WARDEN_FAULT(Op::kSync, "", real_.Sync(handle)); }
int FaultyFileSystem::SetMode(int handle, uint32_t mode) {
  WARDEN_FAULT(Op::kSetMode, "", real_.SetMode(handle, mode));
}
int FaultyFileSystem::Rename(int from_dir, const std::string& from, int to_dir,
                             const std::string& to) {
  // Faults match the new name, not the old one.
  WARDEN_FAULT(Op::kRename, to, real_.Rename(from_dir, from, to_dir, to));
}
int FaultyFileSystem::Link(int from_dir, const std::string& from, int to_dir,
                           const std::string& to) {
  WARDEN_FAULT(Op::kLink, to, real_.Link(from_dir, from, to_dir, to));
}
int FaultyFileSystem::Unlink(int dir, const std::string& name) {
  WARDEN_FAULT(Op::kUnlink, name, real_.Unlink(dir, name));
}
int FaultyFileSystem::MakeDir(int dir, const std::string& name) {
  WARDEN_FAULT(Op::kMakeDir, name, real_.MakeDir(dir, name));
}
int FaultyFileSystem::CreateTemp(int dir, const std::string& prefix, std::string* name,
                                 int* handle) {
  // The final name does not exist yet, so faults and the callback see the prefix.
  WARDEN_FAULT(Op::kCreateTemp, prefix, real_.CreateTemp(dir, prefix, name, handle));
}
int FaultyFileSystem::ListDir(int dir, const std::function<void(const char* name)>& each) {
  WARDEN_FAULT(Op::kListDir, "", real_.ListDir(dir, each));
}
int FaultyFileSystem::Watch(int dir_handle, int* watch) {
  WARDEN_FAULT(Op::kWatch, "", real_.Watch(dir_handle, watch));
}
int FaultyFileSystem::ReadEvents(std::vector<std::pair<int, DirEvent>>* events) {
  events->clear();
  WARDEN_FAULT(Op::kReadEvents, "", real_.ReadEvents(events));
}

#undef WARDEN_FAULT

}  // namespace warden
