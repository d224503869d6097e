// Names and paths that come from a file or the environment, made safe to
// write on a terminal: a settings path or STATWARDEN_DIR can hold any byte,
// and an escape sequence in one must not reach another sysop's screen.
#ifndef STATWARDEN_PLATFORM_SHOWN_TEXT_H_
#define STATWARDEN_PLATFORM_SHOWN_TEXT_H_

#include <string>
#include <string_view>

namespace warden {

// The text with every control byte (0-31 and 127) shown as "?", as the log
// shows player names. Other bytes are kept: a path is named as it is.
std::string ShownText(std::string_view text);

}  // namespace warden

#endif
