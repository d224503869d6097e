#include "settings/settings_file.h"

#include <cerrno>
#include <ctime>

#include "host/halt.h"
#include "platform/platform.h"
#include "support/locks.h"

namespace warden {

void InitProgramDir(Platform& p, SettingsRecord& settings) {
  settings.SetProgramDir(p.program_dir());
}

std::string SettingsPath(const SettingsRecord& settings) {
  return settings.ProgramDir() + "STATWRD.DAT";
}

void ReadSettingsFile(Platform& p, SettingsRecord& settings) {
  std::string dir = settings.ProgramDir();
  DosFile file;
  // Never through a symlink: one planted in the installation could feed
  // this run any file of the user running it as its settings.
  p.files.OpenRecords(file, SettingsPath(settings), kSettingsSize, false, Links::kRefuse);
  // A short record shows when the file is closed, as on DOS.
  int read_error = Untested(p.files, [&] {
    p.files.Seek(file, 0);
    p.files.ReadRecord(file, settings.bytes.data());
  });
  p.files.Close(file);
  if (read_error) RunError(read_error);
  settings.SetProgramDir(dir);
}

bool ReadSettingsOnDisk(Platform& p, const SettingsRecord& ours, SettingsRecord* disk) {
  SettingsRecord read = ours;
  DosFile file;
  int code = Untested(p.files, [&] {
    // As a load: never through a symlink (the save then replaces it).
    p.files.OpenRecords(file, SettingsPath(ours), kSettingsSize, false, Links::kRefuse);
    p.files.Seek(file, 0);
    p.files.ReadRecord(file, read.bytes.data());
  });
  bool whole = code == 0;
  if (file.is_open() && Untested(p.files, [&] { p.files.Close(file); }) != 0) whole = false;
  if (!whole) return false;
  read.SetProgramDir(ours.ProgramDir());
  *disk = read;
  return true;
}

namespace {

// Writes the record in one of the two ways; false when kOnlyIfAbsent found
// a file there. The file is the installation's: other users replace it by
// rename, none may write into it, whatever the umask.
bool WriteSettingsFile(Platform& p, const SettingsRecord& settings, Files::ReplaceMode mode) {
  std::string bytes(reinterpret_cast<const char*>(settings.bytes.data()), kSettingsSize);
  bool took = true;
  int code = Untested(p.files, [&] {
    took = p.files.ReplaceFile(SettingsPath(settings), bytes, mode, Writers::kOwner);
  });
  if (code == 0) return took;
  p.Write("  Error Writing to file: ");
  p.WriteGlyphs(SettingsPath(settings));
  p.WriteLn(".");
  p.WriteLn("  Please Correct and try again.");
  int err = p.files.last_failure().err;
  bool refused = err == EACCES || err == EPERM || err == EROFS;
  p.ReportFailure(refused ? "the settings file is left as it was; its directory must be writable "
                            "by you"
                          : "the settings file is left as it was");
  p.Stop();
}

}  // namespace

void ReplaceSettingsFile(Platform& p, const SettingsRecord& settings) {
  WriteSettingsFile(p, settings, Files::ReplaceMode::kAlways);
}

bool CreateSettingsFile(Platform& p, const SettingsRecord& settings) {
  return WriteSettingsFile(p, settings, Files::ReplaceMode::kOnlyIfAbsent);
}

void LoadSettings(Platform& p, SettingsRecord& settings, bool take_lock) {
  std::string path = SettingsPath(settings);
  if (take_lock) LockFile(p, path, false);
  if (!FileExists(p, path)) {
    p.Write("  Unable to load the file: ");
    p.WriteGlyphs(path);
    p.WriteLn(".");
    p.WriteLn("  You must run WARD-CFG.EXE first!  Please correct and try again.");
    p.ErrorLine("no settings file " + p.files.HostName(path) + ": run ward-cfg first");
    p.Stop();
  }
  ReadSettingsFile(p, settings);
  if (take_lock) UnlockFile(p, SettingsPath(settings));
}

void SaveSettings(Platform& p, SettingsRecord& settings) {
  std::string path = SettingsPath(settings);
  LockFile(p, path, false);
  // The editor may have saved since the load: its record is the one dated.
  SettingsRecord on_disk;
  if (ReadSettingsOnDisk(p, settings, &on_disk)) settings = on_disk;
  DateTime today = p.clock.Now();
  settings.SetLastRun(static_cast<uint16_t>(today.year), static_cast<uint16_t>(today.month),
                      static_cast<uint16_t>(today.day));
  ReplaceSettingsFile(p, settings);
  UnlockFile(p, path);
}

}  // namespace warden
