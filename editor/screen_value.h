// A value of the settings shown on a screen row after its prompt. Every
// screen keeps one row for each value, so that the rows below stay where
// the keys of their fields open them and nothing reaches row 25, which a
// terminal of 24 rows does not show: a value longer than what is left of
// its row (a text field takes up to 255 characters) is cut at the row's
// end. Its field still shows and edits the whole value.
#ifndef STATWARDEN_EDITOR_SCREEN_VALUE_H_
#define STATWARDEN_EDITOR_SCREEN_VALUE_H_

#include <string_view>

namespace warden {

class Platform;

// The value's bytes as glyphs, then the end of the row.
void ShowValueLn(Platform& p, std::string_view value);

// A text with colour codes (a news line): the codes take effect, all else
// is shown as glyphs; then the end of the row.
void ShowColourValueLn(Platform& p, std::string_view text);

}  // namespace warden

#endif
