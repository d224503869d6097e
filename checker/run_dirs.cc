#include "checker/run_dirs.h"

#include "host/shared_install.h"
#include "platform/platform.h"

namespace warden {

std::vector<std::string> RunDirectoryFiles(const SettingsRecord& settings) {
  std::vector<std::string> names = {settings.GameDir() + "PLAYER.DAT"};
  if (settings.LogEnabled() != 0) names.push_back(settings.LogPath() + "STATWRD.LOG");
  return names;
}

void HoldRunDirectories(Platform& p, const std::vector<std::string>& names) {
  bool root = RunsAsRoot();
  for (const std::string& name : names) {
    p.files.HoldDirectoryOf(name);
    if (!root) continue;
    // The directory as the lookup found it on disk, whatever the letter
    // case the settings give it in.
    std::string dir = p.files.HostName(name.substr(0, name.find_last_of("/\\") + 1));
    std::string problem = DirWritableByOthers(dir);
    if (problem.empty()) continue;
    p.ErrorLine(RootRefusalText("statwrd", problem));
    p.Stop();
  }
}

}  // namespace warden
