#include "tests/test_support.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace warden {

namespace {
// The programs the tests start look for their installation in
// STATWARDEN_DIR first: one of the caller's would send them to a real one.
const bool kNoInheritedInstallDir = (unsetenv("STATWARDEN_DIR"), true);
}  // namespace

ScratchDir::ScratchDir() {
  const char* tmp = getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/warden-XXXXXX";
  char* made = mkdtemp(pattern.data());
  path_ = std::string(made ? made : "/tmp") + "/";
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code missing;  // a directory that is not there holds nothing
  for (const auto& e : std::filesystem::directory_iterator(dir, missing)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

void MakeDir(const std::string& path) { mkdir(path.c_str(), 0777); }

TreeState ReadTree(const std::string& dir) {
  TreeState tree;
  std::error_code missing;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir, missing)) {
    std::string path = e.path();
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) continue;
    std::string state = std::to_string(st.st_mode) + " " + std::to_string(st.st_ino) + " " +
                        std::to_string(st.st_mtim.tv_sec) + "." +
                        std::to_string(st.st_mtim.tv_nsec) + " ";
    if (S_ISREG(st.st_mode)) state += ReadFile(path);
    tree[path.substr(dir.size())] = state;
  }
  return tree;
}

std::string TreeChanges(const TreeState& before, const TreeState& after) {
  std::string changes;
  for (const auto& [name, state] : before) {
    auto now = after.find(name);
    if (now == after.end()) changes += "gone " + name + "\n";
    else if (now->second != state) changes += "changed " + name + "\n";
  }
  for (const auto& [name, state] : after)
    if (!before.count(name)) changes += "new " + name + "\n";
  return changes;
}

DateTime TestDate() {
  DateTime d;
  d.year = 2026;
  d.month = 12;
  d.day = 22;
  d.day_of_week = 2;
  d.hour = 14;
  d.minute = 5;
  d.second = 9;
  return d;
}

std::string ConsoleText(const MemoryConsole& console) {
  std::string text;
  for (const std::string& line : console.lines()) text += line + "\n";
  return text;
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
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string Emulated(const std::string& program) {
  std::string emulator = WARDEN_EMULATOR;
  return emulator.empty() ? program : emulator + " " + program;
}

void ExecProgram(const std::string& program) {
  std::vector<std::string> words;
  std::istringstream emulator(WARDEN_EMULATOR);
  for (std::string word; emulator >> word;) words.push_back(word);
  words.push_back(program);
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(127);
}

}  // namespace warden
