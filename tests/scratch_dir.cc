/*
 * Builds and tears down a scratch directory for a test, and gives tests small file helpers that
 * work on paths inside it. The directory lives exactly as long as its object, so files written
 * there go when the object does. The file helpers report no failures: a failed read gives empty
 * text, and a failed write or directory creation goes unnoticed until a test looks at the result.
 */
#include "tests/scratch_dir.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace warden {

namespace {
// The programs the tests start look for their installation in
// STATWARDEN_DIR first: one of the caller's would send them to a real one.
const bool kNoInheritedInstallDir = (UnsetEnvironment("STATWARDEN_DIR"), true);
}  // namespace

ScratchDir::ScratchDir() {
  // $TMPDIR (or /tmp) on POSIX, the user's temporary folder on Windows.
  std::error_code error;
  std::filesystem::path tmp = std::filesystem::temp_directory_path(error);
  if (error) tmp = ".";
  std::random_device seed;
  std::mt19937 rng(seed());
  const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::filesystem::path made;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = "warden-";
    // The -1 leaves out the terminating NUL, so the index runs from 0 to 35.
    for (int i = 0; i < 6; ++i) name += letters[rng() % (sizeof letters - 1)];
    // False also when the name is already taken, which leads to another draw instead of sharing a
    // directory.
    if (std::filesystem::create_directory(tmp / name, error)) {
      made = tmp / name;
      break;
    }
  }
  path_ = (made.empty() ? tmp : made).string();
  // operator/ joins by plain concatenation, so the separator has to be here already.
  if (path_.back() != '/' && path_.back() != '\\')
    path_ += std::filesystem::path::preferred_separator;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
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
  std::error_code error;
  // Does not follow links, so a dangling symlink counts as existing.
  return std::filesystem::symlink_status(path, error).type() !=
             std::filesystem::file_type::not_found &&
         !error;
}

std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code missing;  // a directory that is not there holds nothing
  for (const auto& e : std::filesystem::directory_iterator(dir, missing))
    names.push_back(e.path().filename().string());
  // Directory iteration has no set order; sorting lets tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

void MakeDir(const std::string& path) {
  std::error_code ignored;
  std::filesystem::create_directory(path, ignored);
}

std::string TreeChanges(const TreeState& before, const TreeState& after) {
  std::string changes;
  for (const auto& [name, state] : before) {
    auto now = after.find(name);
    // From {A:1, B:1} to {B:2, C:1} this gives "gone A", "changed B", then "new C" from the second
    // loop.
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
  // Tuesday, counting from Sunday as 0; change it together with the date.
  d.day_of_week = 2;
  d.hour = 14;
  d.minute = 5;
  d.second = 9;
  return d;
}

std::string Emulated(const std::string& program) {
  std::string emulator = WARDEN_EMULATOR;
  return emulator.empty() ? program : emulator + " " + program;
}

}  // namespace warden
