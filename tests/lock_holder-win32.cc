// The other program of the lock tests on Windows: a thread, making the lock
// file through the system calls of its own, never through this Files.
#include <windows.h>

#include <atomic>
#include <thread>

#include "host/win32_host.h"
#include "support/locks_testing.h"

namespace warden {

namespace {
void Make(const std::wstring& lock) {
  HANDLE h = CreateFileW(lock.c_str(), GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
}
}  // namespace

struct LockHolder::Host {
  std::atomic<bool> stop{false};
  std::thread thread;
};

// A thread holds no OS lock of a process of its own: as_ours is POSIX's.
LockHolder::LockHolder(const std::string& lock, bool keep_remaking, bool) : host_(new Host) {
  std::wstring wide = WideName(lock);
  Make(wide);
  if (!keep_remaking) return;
  host_->thread = std::thread([this, wide] {
    while (!host_->stop) Make(wide);
  });
}

long LockHolder::pid() const { return 0; }
void LockHolder::LetGo() {}
void LockHolder::Die() {}

LockHolder::~LockHolder() {
  host_->stop = true;
  if (host_->thread.joinable()) host_->thread.join();
}

}  // namespace warden
