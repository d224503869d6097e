/*
 * Builds a small installation on disk and runs the checker's entry points on it within the test
 * process. The settings live in memory and reach the disk only through WriteSettings, so a test
 * changes them first, writes them, then runs. Every run goes through platform_, whose console and
 * clock therefore carry over from run to run until NewPlatform or UseFileSystem puts a new one in
 * its place.
 */
#include "tests/installation.h"

#include <filesystem>

#include "checker/checker_run.h"
#include "checker/history_run.h"
#include "checker/log_rotation.h"
#include "console/kept_console.h"
#include "checker/undo_run.h"

namespace warden {

// The string must already reach offset + 1, since nothing here grows it. 300 (0x012C) is stored as
// 2C 01.
void PutLe16(std::string& bytes, int offset, int value) {
  bytes[offset] = static_cast<char>(value & 0xFF);
  bytes[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
}

std::string Box(std::string text) {
  for (char& c : text)
    if (c == '|') c = '\xB3';
  return text;
}

std::string PlayerBytes(const TestPlayer& p) {
  std::string b(236, '\0');
  // The sum is cut to one byte: index 20 gives 265, stored as 9. As 13 is odd, no two of the 236
  // bytes are equal.
  for (int i = 0; i < 236; ++i) b[i] = static_cast<char>(i * 13 + 5);
  // A length byte, then the characters; the bytes after a short name keep the pattern. A name may
  // have at most 20 characters, or it runs into the length byte at 21.
  b[0] = static_cast<char>(p.name.size());
  b.replace(1, p.name.size(), p.name);
  b[21] = static_cast<char>(p.second_name.size());
  b.replace(22, p.second_name.size(), p.second_name);
  PutLe16(b, 72, p.hit_points);
  PutLe16(b, 78, p.hit_points_max);
  PutLe16(b, 105, p.forest_fights);
  PutLe16(b, 107, p.user_fights);
  PutLe16(b, 117, p.defense);
  PutLe16(b, 119, p.strength);
  PutLe16(b, 121, p.charm);
  PutLe16(b, 127, p.level);
  b[170] = static_cast<char>(p.on_now);
  PutLe16(b, 210, p.kids);
  return b;
}

Installation::Installation() {
  // Root's alone whatever the umask: a run as root is refused where
  // others may write the directories it writes in.
  for (const std::string& dir : {root(), prog(), game(), logs()}) {
    MakeDir(dir);
    std::filesystem::permissions(dir, std::filesystem::perms(0755));
  }
  settings = NewSettings(prog());
  settings.SetGameDir(game());
  NewPlatform();
}

void Installation::NewPlatform() { platform_ = std::make_unique<TestPlatform>(prog(), "statwrd"); }

void Installation::UseFileSystem(FileSystem& fs) {
  platform_ = std::make_unique<TestPlatform>(prog(), "statwrd", fs);
}

std::string Installation::SettingsBytes() const {
  return std::string(reinterpret_cast<const char*>(settings.bytes.data()), kSettingsSize);
}

void Installation::WriteSettings() { WriteFile(prog() + "STATWRD.DAT", SettingsBytes()); }

// Records lie back to back with no header, so the third player of the list starts at byte 472; an
// empty list gives an empty file.
void Installation::WritePlayers(const std::vector<TestPlayer>& players) {
  std::string all;
  for (const TestPlayer& p : players) all += PlayerBytes(p);
  WriteFile(game() + "PLAYER.DAT", all);
}

void Installation::TurnOnLogAndNews() {
  settings.SetLogPath(logs());
  settings.LogEnabled() = 1;
  settings.SetNewsThreshold(0);
}

TestPlayer Installation::Cheater() {
  TestPlayer p;
  p.name = "Over";
  p.hit_points_max = 70;
  return p;
}

void Installation::WriteTemplate(const std::string& text) { WriteFile(prog() + "WARNMSG.DAT", text); }

int Installation::Run() { return RunChecker(platform_->platform); }
int Installation::DryRun() { return RunChecker(platform_->platform, true); }
// The platform of a --json run: the test's console and clock, its console
// kept from the device as statwrd's main keeps it.
template <class Body>
int WithReportConsole(TestPlatform& test, bool json, Body body) {
  if (!json) return body(test.platform, nullptr);
  // Declared before the platform that uses it, and gone with it when body returns, so body must
  // keep no pointer to either.
  KeptConsole kept(test.console);
  Platform platform(test.files, kept, test.clock, test.platform.exe_path());
  platform.set_program_dir(test.platform.program_dir());
  return body(platform, &kept);
}

int Installation::RunJson(bool dry_run) {
  return WithReportConsole(*platform_, true, [&](Platform& p, KeptConsole* kept) {
    return RunChecker(p, dry_run, kept);
  });
}

int Installation::History(const std::string& name, bool json) {
  return WithReportConsole(
      *platform_, json, [&](Platform& p, KeptConsole* kept) { return RunHistory(p, name, kept); });
}

int Installation::Undo(const std::string& run, bool list, bool dry_run) {
  UndoRequest request;
  request.run = run;
  request.list = list;
  request.dry_run = dry_run;
  return RunUndo(platform_->platform, request);
}

int Installation::Undo(const UndoRequest& request) { return RunUndo(platform_->platform, request); }
int Installation::Last() { return RunLast(platform_->platform); }
int Installation::RotateLog() { return RunRotateLog(platform_->platform); }

}  // namespace warden
