// The two rows that head every screen of the editor.
#ifndef STATWARDEN_EDITOR_BANNER_H_
#define STATWARDEN_EDITOR_BANNER_H_

namespace warden {

class Platform;

// Writes the banner at the cursor and an empty line; the cursor is left at
// the start of the row below them.
void ShowBanner(Platform& p);

// What every screen starts with: a cleared screen, two empty lines and the
// banner, so that the screen's own rows begin on row 5.
void StartScreen(Platform& p);

}  // namespace warden

#endif
