// PC colours on an ANSI terminal. DOS numbers its colours blue-first and
// ANSI red-first, so red and blue swap; 8-15 are the bright colours, sent as
// SGR 90-97, or as bold where the terminal knows only eight colours.
#ifndef STATWARDEN_CONSOLE_SGR_H_
#define STATWARDEN_CONSOLE_SGR_H_

#include <string>
#include <string_view>

namespace warden {

// The ANSI colour (0-7) of the low three bits of a DOS colour.
int AnsiColour(int dos_colour);

// The full SGR sequence that selects a DOS text colour (0-15) on a DOS
// background (0-7), starting from a reset so nothing of the last one stays.
std::string SgrSequence(int fg, int bg, bool bright_codes);

// Whether a terminal of this TERM takes SGR 90-97.
bool TermHasBrightColours(std::string_view term);

}  // namespace warden

#endif
