/*
 * Writes the heading at the cursor, for StartScreen after a clear.
 */
#include "editor/banner.h"

#include "platform/platform.h"
#include "support/color_text.h"
#include "support/version.h"

namespace warden {

void ShowBanner(Platform& p) {
  ColorWrite(p, "    `%STATWARDEN`8 ");
  ColorWrite(p, kVersion);
  p.WriteLn();
  p.WriteLn();
}

void StartScreen(Platform& p) {
  p.ClrScr();
  p.WriteLn();
  p.WriteLn();
  // Two rows down, the banner's own line ends reach row 5.
  ShowBanner(p);
}

}  // namespace warden
