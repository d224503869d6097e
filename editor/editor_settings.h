// The editor's load and save of STATWRD.DAT: read once at the start (or
// made with the defaults), tidied and replaced whole when the operator
// quits. The settings file's lock is held only while it is read or written.
#ifndef STATWARDEN_EDITOR_EDITOR_SETTINGS_H_
#define STATWARDEN_EDITOR_EDITOR_SETTINGS_H_

#include "settings/settings_record.h"

namespace warden {

class Platform;

// Reads the settings from ProgramDir. A missing or empty file gets the
// defaults, written at once, so that no half-made file is ever left for
// the checker or for the next start of the editor to trip over. A file
// that is there but shorter than the record is a run-time error.
void LoadOrCreateSettings(Platform& p, SettingsRecord& settings);

// Tidies the record and replaces the file with it. The date fields are
// the checker's: they go back as the file holds them at the save (a run
// during the session keeps its date), or as loaded when the file holds no
// whole record. A failure leaves the old file whole and stops the program
// after its message.
void SaveEditedSettings(Platform& p, SettingsRecord& settings);

// After a save: one line on standard error for a game directory that is
// not there or holds no PLAYER.DAT, and one for a log directory that is
// not there, each of which stops the next checker run. The settings stay
// saved as typed: the directory may be made later, or be mounted then.
void SayWhatTheCheckerWillMiss(Platform& p, const SettingsRecord& settings);

// What the checker relies on: directories ending in a separator,
// LogEnabled set exactly when there is a log path, no maximum below 1 and
// exempt names without trailing blanks.
void NormaliseSettings(SettingsRecord& settings);

}  // namespace warden

#endif
