// The editor's in-place fields: a yes/no question, a text field and a
// number field. Each marks its field with a blue bar while it is active,
// stores what was entered in the caller's variable, redraws the value on
// black and blanks what is left of the bar and one column beyond it. The
// calling screen redraws itself afterwards. Positions are 1-based.
#ifndef STATWARDEN_SUPPORT_FIELD_EDITORS_H_
#define STATWARDEN_SUPPORT_FIELD_EDITORS_H_

#include <cstdint>
#include <optional>
#include <string>

#include "console/pc_colours.h"

namespace warden {

class Platform;

constexpr int kFieldBackground = kBlue;
constexpr int kMaxEntryLength = 255;

// Y or y sets the flag to 1, N or n to 0, any other code keeps it. One code
// is read: the second code of a function key is left for the caller. Leaves
// the text colour white.
void EditYesNo(Platform& p, uint8_t& flag, int x, int y, int width);

// Edits at the end of the old value; Backspace erases the last character,
// Ctrl-U the whole entry, Enter stores it, Esc leaves the field with the
// value as it was. A key of two codes (function, cursor, Alt keys) and any
// other control byte type nothing. The entry is stored without its
// trailing blanks; with keep_if_empty, an entry erased completely keeps
// the old value. Leaves the text colour as it found it.
void EditText(Platform& p, std::string& value, int x, int y, int width, bool keep_if_empty);

// The old value is not shown: a new number is typed. Text that is no
// number, the empty line included, keeps the old value, which is shown
// again: a typo in a level maximum must not become 0, which the save would
// raise to 1 and the next checker run would cut every player to. Leaves the
// text colour white. Returns such an entry, for the caller to tell after
// the save; none for a number or for an entry of blanks alone (Enter on
// the empty field is how the old value is kept on purpose).
std::optional<std::string> EditInteger(Platform& p, int16_t& value, int x, int y, int width);

// One line of the console's line input as a number: blanks before it, an
// optional sign, decimal digits or "$" and hexadecimal digits, nothing after
// them. A decimal number must lie within -32768..32767, a hexadecimal one
// have at most 16 significant bits, which are stored as they are ($FFFF is
// -1). Anything else, a number too big for the field included, leaves value
// as it was and gives false. *line, when given, gets the line as typed.
bool ReadInteger(Platform& p, int16_t& value, std::string* line = nullptr);

}  // namespace warden

#endif
