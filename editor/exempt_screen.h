// The exempt players screen: the ten names the checker leaves alone,
// labelled #1 to #10 and edited with the keys 0 to 9.
#ifndef STATWARDEN_EDITOR_EXEMPT_SCREEN_H_
#define STATWARDEN_EDITOR_EXEMPT_SCREEN_H_

#include "settings/settings_record.h"

namespace warden {

class Platform;

void ShowExemptScreen(Platform& p, const SettingsRecord& settings);

// Runs the screen until Q or q; edits the record in place.
void ExemptScreen(Platform& p, SettingsRecord& settings);

}  // namespace warden

#endif
