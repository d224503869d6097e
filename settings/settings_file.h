// Where the programs find STATWRD.DAT, and the checker's load and save of
// it. Both programs read and replace the file through ReadSettingsFile and
// ReplaceSettingsFile, under the file's lock.
#ifndef STATWARDEN_SETTINGS_SETTINGS_FILE_H_
#define STATWARDEN_SETTINGS_SETTINGS_FILE_H_

#include <string>

#include "settings/settings_record.h"

namespace warden {

class Platform;

// ProgramDir becomes the installation directory (Platform::program_dir),
// ending with "/"; empty when the program's path is unknown (the current
// directory is used).
void InitProgramDir(Platform& p, SettingsRecord& settings);

std::string SettingsPath(const SettingsRecord& settings);

// Reads record 0 of the settings file over the record; a file shorter than
// the record is a run-time error 100. ProgramDir stays the directory the
// file was read from, whatever the file holds: a copied or moved
// installation, or a file brought over from DOS, must not send the save,
// the unlock or WARNMSG.DAT to another directory.
void ReadSettingsFile(Platform& p, SettingsRecord& settings);

// The record as the settings file holds it at this moment, for a save
// that changes only its own fields of it (under the file's lock): false,
// and *disk untouched, when the file is missing, cannot be read or does not
// hold a whole record. ProgramDir is taken from ours, as a load takes it.
bool ReadSettingsOnDisk(Platform& p, const SettingsRecord& ours, SettingsRecord* disk);

// Replaces the settings file whole with the record, atomically. When that
// fails the old file stays as it was, the two-line message is written and
// the program stops with exit code 1, its lock left behind.
void ReplaceSettingsFile(Platform& p, const SettingsRecord& settings);

// Writes a new settings file with the record, only if there is none: a
// presence test that failed for a moment must never let defaults replace
// the sysop's settings. False when a file turned out to be there. Other
// failures give the two-line message and stop, as a replace does.
bool CreateSettingsFile(Platform& p, const SettingsRecord& settings);

// The checker's load: a missing file stops the program with the message to
// run the editor first. Without take_lock (a dry run, which must leave no
// file behind) it reads without the lock: the file is only ever replaced
// whole by rename, so the read sees the old file or the new one.
void LoadSettings(Platform& p, SettingsRecord& settings, bool take_lock = true);
// The checker's save: today's date stamped into the record as the file
// holds it at the save, so that what an editor saved while the run walked
// stays; a file that holds no whole record gets the record loaded, with
// the date. The record becomes what was written.
void SaveSettings(Platform& p, SettingsRecord& settings);

}  // namespace warden

#endif
