#include "checker/log_rotation.h"

#include <string>

#include "checker/run_dirs.h"
#include "platform/platform.h"
#include "settings/settings_file.h"
#include "support/locks.h"

namespace warden {

namespace {

constexpr const char* kLogName = "STATWRD.LOG";

std::string Rotated(int n) { return std::string(kLogName) + "." + std::to_string(n); }

void Rotate(Platform& p, const SettingsRecord& settings) {
  if (settings.LogEnabled() == 0) {
    p.ErrorLine(
        "no log to rotate: logging is off in the settings (ward-cfg, general settings, key L)");
    p.Stop();
  }
  std::string dir = settings.LogPath();
  if (dir.empty()) {
    // A run then writes STATWRD.LOG in the directory it was started in,
    // which nothing here knows.
    p.ErrorLine(
        "no log to rotate: the settings give STATWRD.LOG no directory (ward-cfg, general "
        "settings, the log path), so each run writes it in its own working directory");
    p.Stop();
  }
  std::string log = dir + kLogName;
  // The log's directory is held from here on, every rename made in it;
  // as root, one that others may write is refused, as for a run.
  HoldRunDirectories(p, {log});
  // Every writer of the log holds its lock for its whole block: a run
  // that is writing is waited for, and none starts a block meanwhile.
  LockFile(p, log, false);
  std::string shown = p.files.HostName(log);
  if (p.files.Look(log) != Files::Found::kFile) {
    UnlockFile(p, log);
    p.WriteGlyphs("No " + shown + ": nothing to rotate.");
    p.WriteLn();
    return;
  }
  // The oldest first: .7 replaces .8, then .6 takes the place of .7, and
  // so on, so that no rename meets a log that has not moved yet.
  int moved = 0, oldest = 1;
  for (int n = kRotatedLogsKept - 1; n >= 1; --n) {
    if (!p.files.Rename(dir + Rotated(n), Rotated(n + 1))) continue;
    if (moved++ == 0) oldest = n + 1;
  }
  p.files.Rename(log, Rotated(1));
  UnlockFile(p, log);
  std::string older = moved == 0
                          ? "there was no older log"
                          : std::to_string(moved) + (moved == 1 ? " older log" : " older logs") +
                                " moved up by one, the oldest now " + Rotated(oldest);
  p.WriteGlyphs("Rotated " + shown + " to " + Rotated(1) + "; " + older + " (" +
                std::to_string(kRotatedLogsKept) + " are kept). The next run makes a new " +
                kLogName + ".");
  p.WriteLn();
}

}  // namespace

int RunRotateLog(Platform& p) {
  return p.Run("statwrd", [&] {
    p.files.HoldDirectories();
    SettingsRecord settings;
    InitProgramDir(p, settings);
    // Read without their lock, as a dry run does: the file is only ever
    // replaced whole.
    LoadSettings(p, settings, false);
    Rotate(p, settings);
  });
}

}  // namespace warden
