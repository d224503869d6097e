// What every room's tests share: a scratch directory, file helpers, the
// test date, the environment and the built programs. Nothing here reaches
// above host/, so that the tests of every room may use it.
#ifndef STATWARDEN_TESTS_SCRATCH_DIR_H_
#define STATWARDEN_TESTS_SCRATCH_DIR_H_

#include <map>
#include <string>
#include <vector>

#include "host/clock.h"

namespace warden {

// A fresh directory under $TMPDIR, removed with everything in it.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  const std::string& path() const { return path_; }  // ends with "/"
  std::string operator/(const std::string& name) const { return path_ + name; }

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
bool Exists(const std::string& path);
// The names in a directory, in byte order, without "." and "..".
std::vector<std::string> Entries(const std::string& dir);
void MakeDir(const std::string& path);

// Every entry under a directory, by its path below it: kind, bytes, inode
// and modification time, so that a file rewritten with the same bytes or
// replaced by rename shows too.
using TreeState = std::map<std::string, std::string>;
TreeState ReadTree(const std::string& dir);
// The entries that differ, one a line ("new NAME", "gone NAME", "changed
// NAME"); empty when nothing did.
std::string TreeChanges(const TreeState& before, const TreeState& after);

// Tuesday 22 December 2026, 14:05:09.
DateTime TestDate();

// Sets or removes a variable of this process's environment, which the
// programs it starts inherit.
void SetEnvironment(const std::string& name, const std::string& value);
void UnsetEnvironment(const std::string& name);

// Runs a command with sh (cmd.exe on Windows); returns its exit status;
// output into *out.
int RunCommand(const std::string& command, std::string* out = nullptr);

// A built program as a shell command: its path, after the emulator that a
// cross build runs the target's programs in (nothing on a native build,
// nor on Windows, whose test binary and programs run under Wine alike).
std::string Emulated(const std::string& program);
// Replaces the process with the built program and its arguments, through
// the emulator; exit 127 when that fails. POSIX only (test_support-posix.cc):
// the tests that fork are POSIX-only.
[[noreturn]] void ExecProgram(const std::string& program,
                              const std::vector<std::string>& args = {});
// The name of a user or a group id as the programs' messages give it (the
// number when it has none). POSIX only.
std::string UserNameOf(unsigned uid);
std::string GroupNameOf(unsigned gid);
// Waits until the process `pid` sleeps in the kernel function whose name
// holds `wait` (its /proc/PID/wchan: "nanosleep" for the pause between two
// polls of a lock, "pipe_read" for a read of an empty pipe), for at most
// `seconds`. False when it never did or ended first; *seen then says what
// it was doing last. POSIX only: it reads Linux's /proc.
bool WaitUntilAsleepIn(int pid, const std::string& wait, int seconds, std::string* seen);

}  // namespace warden

#endif
