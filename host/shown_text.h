// Names and paths that come from a file or the environment, made safe to
// show: a settings path or STATWARDEN_DIR can hold any byte, and an escape
// sequence in one must not reach another sysop's screen. Two rules, for
// the two places text is shown.
#ifndef STATWARDEN_HOST_SHOWN_TEXT_H_
#define STATWARDEN_HOST_SHOWN_TEXT_H_

#include <string>
#include <string_view>

namespace warden {

// For the programs' CP437 console (Platform::WriteGlyphs) and the log,
// where every byte from 128 up is a glyph of the game's: every control
// byte (0-31 and 127) shown as "?", as the log shows player names; other
// bytes are kept, so a path is named as it is.
std::string ShownAsGlyphs(std::string_view text);

// For standard error and --help, which a terminal reads as UTF-8: a valid
// sequence of a printable character is kept; a control character is one
// "?" (C0, DEL, and the C1 controls U+0080-U+009F, C2 80 to C2 9F, among
// them the one-character CSI), and so is every byte that is not part of a
// valid sequence (a raw 0x9B, which a terminal may take for CSI, a CP437
// glyph, an overlong form, a surrogate, a sequence cut short).
std::string ShownOnTerminal(std::string_view text);

}  // namespace warden

#endif
