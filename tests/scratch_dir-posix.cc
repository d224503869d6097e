// The parts of the test helpers that use POSIX calls.
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "host/clock.h"
#include "tests/scratch_dir.h"

namespace warden {

void SetEnvironment(const std::string& name, const std::string& value) {
  setenv(name.c_str(), value.c_str(), 1);
}

void UnsetEnvironment(const std::string& name) { unsetenv(name.c_str()); }

// The snapshot maps each path below dir to its mode, inode, modification time and, for a regular
// file, its bytes, so a file replaced by an identical one still shows as changed.
TreeState ReadTree(const std::string& dir) {
  TreeState tree;
  // With the error code given, a dir that cannot be opened yields an empty tree instead of an
  // exception.
  std::error_code missing;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir, missing)) {
    std::string path = e.path();
    struct stat st;
    // lstat describes a symbolic link itself, not its target; an entry gone since it was listed is
    // left out.
    if (lstat(path.c_str(), &st) != 0) continue;
    std::string state = std::to_string(st.st_mode) + " " + std::to_string(st.st_ino) + " " +
                        std::to_string(st.st_mtim.tv_sec) + "." +
                        std::to_string(st.st_mtim.tv_nsec) + " ";
    if (S_ISREG(st.st_mode)) state += ReadFile(path);
    tree[path.substr(dir.size())] = state;
  }
  return tree;
}

int RunCommand(const std::string& command, std::string* out) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
  int status = pclose(pipe);
  if (out) *out = text;
  // A shell ended by a signal gives 128 plus its number, so SIGKILL (9) gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Replaces the calling process and never returns, so call it in a forked child.
void ExecProgram(const std::string& program, const std::vector<std::string>& args) {
  std::vector<std::string> words;
  std::istringstream emulator(WARDEN_EMULATOR);
  for (std::string word; emulator >> word;) words.push_back(word);
  words.push_back(program);
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv points into words, which must not change from here on.
  argv.reserve(words.size() + 1);
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  // _exit skips the exit handlers and the stdio buffers inherited from the parent.
  _exit(127);
}

bool WaitUntilAsleepIn(int pid, const std::string& wait, int seconds, std::string* seen) {
  std::string proc = "/proc/" + std::to_string(pid) + "/";
  SystemClock clock;
  int64_t deadline = clock.NowNs() + int64_t{seconds} * 1000000000;
  while (true) {
    // The state is the field after the command's name in parentheses.
    std::string stat = ReadFile(proc + "stat");
    // The name may hold a ')' itself, so the last one counts: in "7 (a) b) S 1" the state is S,
    // two characters on.
    size_t close = stat.rfind(')');
    char state = close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '?';
    std::string in = ReadFile(proc + "wchan");
    *seen = std::string("state ") + state + ", in " + (in.empty() ? "(unknown)" : in);
    if (state == 'S' && in.find(wait) != std::string::npos) return true;
    // An ended or unreadable process stops the wait early; the deadline is tested only after a
    // look.
    if (state == 'Z' || state == 'X' || state == '?' || clock.NowNs() > deadline) return false;
    // The wait polled for: a thousandth of a second between two looks.
    clock.SleepMs(1);
  }
}

std::string UserNameOf(unsigned uid) {
  passwd* u = getpwuid(uid);
  return u ? u->pw_name : std::to_string(uid);
}

std::string GroupNameOf(unsigned gid) {
  group* g = getgrgid(gid);
  return g ? g->gr_name : std::to_string(gid);
}

}  // namespace warden
