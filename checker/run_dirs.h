// The directories a run of the checker or an undo writes in: the game's,
// the log's and the installation. They are held from the run's start
// (Files::HoldDirectories), so that one replaced under the run is never
// followed; and root is refused on them where others could replace them.
#ifndef STATWARDEN_CHECKER_RUN_DIRS_H_
#define STATWARDEN_CHECKER_RUN_DIRS_H_

#include <string>
#include <vector>

#include "settings/settings_record.h"

namespace warden {

class Platform;

// A file of each directory the settings send a run's writes to: the game
// directory's player file and, with the log on, the log.
std::vector<std::string> RunDirectoryFiles(const SettingsRecord& settings);

// Opens the directory of each name now, to be held. As root, the run
// stops first (one line on standard error, exit 1) when another user or a
// group may write one of them, or a directory on the way to it, that is
// not sticky: they could put another directory, or a link to one, in its
// place between two looks.
void HoldRunDirectories(Platform& p, const std::vector<std::string>& names);

}  // namespace warden

#endif
