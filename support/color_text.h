// Texts with colour codes: a back-quote and one selector ("1"-"9", "0",
// "!", "@", "#", "$", "%") set the console's text colour at that point.
// Menus, prompts and the checker's table are stored this way, so their
// colours live in the literals. Also the small text helpers both programs
// share.
#ifndef STATWARDEN_SUPPORT_COLOR_TEXT_H_
#define STATWARDEN_SUPPORT_COLOR_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace warden {

class Platform;

// The colour a selector sets, or -1 when the character is no selector.
int SelectorColour(char selector);

void ColorWrite(Platform& p, std::string_view text);
void ColorWriteLn(Platform& p, std::string_view text);

std::string UpperCase(std::string_view text);  // a-z only
std::string TwoDigits(uint16_t value);         // 7 gives "07"
std::string StripColorCodes(std::string_view text);
std::string TrimTrailing(std::string_view text);  // blanks only

// A number in n columns: decimal, blanks on the left, never cut.
std::string PadNumber(long value, int columns);
// A text in n columns: blanks on the left, never cut.
std::string PadText(std::string_view text, int columns);

}  // namespace warden

#endif
