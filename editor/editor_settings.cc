#include "editor/editor_settings.h"

#include <string>

#include "platform/platform.h"
#include "settings/settings_file.h"
#include "support/color_text.h"
#include "support/locks.h"

namespace warden {

namespace {

// A file of no bytes at all is what an editor that never reached its end
// used to leave behind; it holds no settings, so it counts as missing.
bool IsEmptyFile(Platform& p, const std::string& path) {
  DosFile file;
  p.files.OpenRecords(file, path, 1, false, Links::kRefuse);
  long bytes = p.files.RecordCount(file);
  p.files.Close(file);
  return bytes == 0;
}

// File names are appended to directories directly. A directory that ends
// with a separator stays as typed; any other gets the separator it is
// written with: "/" for a Linux path (a "/" and no "\\"), else the
// backslash of DOS paths, which names the same directory on every host.
std::string WithSeparator(std::string dir) {
  if (!dir.empty() && (dir.back() == '\\' || dir.back() == '/')) return dir;
  bool linux_path = dir.find('/') != std::string::npos && dir.find('\\') == std::string::npos;
  dir += linux_path ? '/' : '\\';
  return dir;
}

}  // namespace

void LoadOrCreateSettings(Platform& p, SettingsRecord& settings) {
  std::string path = SettingsPath(settings);
  LockFile(p, path, false);
  bool there = FileExists(p, path);
  if (there && !IsEmptyFile(p, path)) {
    ReadSettingsFile(p, settings);
  } else if (there) {
    settings = NewSettings(settings.ProgramDir());
    ReplaceSettingsFile(p, settings);
  } else {
    settings = NewSettings(settings.ProgramDir());
    // Missing to the presence test, but there after all: load it.
    if (!CreateSettingsFile(p, settings)) ReadSettingsFile(p, settings);
  }
  UnlockFile(p, SettingsPath(settings));
}

void SaveEditedSettings(Platform& p, SettingsRecord& settings) {
  std::string path = SettingsPath(settings);
  LockFile(p, path, false);
  NormaliseSettings(settings);
  SettingsRecord on_disk;
  if (ReadSettingsOnDisk(p, settings, &on_disk))
    settings.SetLastRun(on_disk.LastRunYear(), on_disk.LastRunMonth(), on_disk.LastRunDay());
  ReplaceSettingsFile(p, settings);
  UnlockFile(p, path);
}

void SayWhatTheCheckerWillMiss(Platform& p, const SettingsRecord& settings) {
  std::string game = settings.GameDir();
  if (!FileExists(p, game)) {
    p.ErrorLine("the game directory " + p.files.HostName(game) +
                " does not exist (saved as typed); statwrd needs the directory that holds the "
                "game's PLAYER.DAT");
  } else if (!p.files.FilePresent(game + "PLAYER.DAT")) {
    p.ErrorLine("no PLAYER.DAT in the game directory " + p.files.HostName(game) +
                " (saved as typed); statwrd needs the game's player file there");
  }
  std::string log = settings.LogPath();
  if (settings.LogEnabled() != 0 && !FileExists(p, log)) {
    p.ErrorLine("the log directory " + p.files.HostName(log) +
                " does not exist (saved as typed); statwrd stops at its log until it is made");
  }
}

void NormaliseSettings(SettingsRecord& settings) {
  settings.SetGameDir(WithSeparator(TrimTrailing(settings.GameDir())));

  std::string log = TrimTrailing(settings.LogPath());
  settings.LogEnabled() = log.empty() ? 0 : 1;
  settings.SetLogPath(log.empty() ? log : WithSeparator(log));

  for (int level = 1; level <= kLevels; ++level) {
    for (int c = 0; c < kLimitColumnCount; ++c) {
      LimitColumn column = static_cast<LimitColumn>(c);
      if (settings.Limit(level, column) < 1) settings.SetLimit(level, column, 1);
    }
  }

  for (int i = 0; i < kExemptCount; ++i)
    settings.SetExemptPlayer(i, TrimTrailing(settings.ExemptPlayer(i)));
}

}  // namespace warden
