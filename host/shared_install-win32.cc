// Windows has no user id 0 that every file obeys and no groups to join by
// logging in again: nothing to refuse, nothing to add.
#include "host/shared_install.h"

namespace warden {

std::string WritableByOthers(const std::string&) { return {}; }

std::string DirWritableByOthers(const std::string&) { return {}; }

bool RunsAsRoot() { return false; }

std::string RootRefusalText(const std::string&, const std::string&) { return {}; }

std::string RootRunRefusal(const std::string&, const std::string&) { return {}; }

std::string JoinGroupHint(const std::string&, int) { return {}; }

}  // namespace warden
