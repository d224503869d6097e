// The one version text of both programs: the checker's banner and the
// "|V" mail macro, the editor's banner.
#ifndef STATWARDEN_SUPPORT_VERSION_H_
#define STATWARDEN_SUPPORT_VERSION_H_

namespace warden {

inline constexpr char kVersion[] = "v1.5";
// The number alone ("1.5"), for a --version line.
inline constexpr const char* kVersionNumber = kVersion + 1;

}  // namespace warden

#endif
