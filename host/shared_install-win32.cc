// Windows has no user id 0 that every file obeys and no groups to join by
// logging in again: nothing to refuse, nothing to add.
#include "host/shared_install.h"

#include <string>

namespace warden {

std::string WritableByOthers(const std::string&) { return {}; }

std::string DirWritableByOthers(const std::string&) { return {}; }

bool RunsAsRoot() { return false; }

std::string RootRefusalText(const std::string&, const std::string&) { return {}; }

std::string RootRunRefusal(const std::string&, const std::string&) { return {}; }

std::string JoinGroupHint(const std::string&, int) { return {}; }

std::string RightsHint(const std::string&, int, int) { return {}; }

uint32_t CurrentUser() { return 0; }

std::string UserName(uint32_t uid) { return std::to_string(uid); }

bool FindUser(const std::string&, uint32_t*) { return false; }

}  // namespace warden
