// The one version text: the banners, the |V macro of the warning template
// and --version all show it.
#ifndef STATWARDEN_SUPPORT_VERSION_H_
#define STATWARDEN_SUPPORT_VERSION_H_

namespace warden {

constexpr char kVersion[] = "v1.5";
// The number alone, as --version gives it: "1.5".
constexpr const char* kVersionNumber = kVersion + 1;

}  // namespace warden

#endif
