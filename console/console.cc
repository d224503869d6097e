#include "console/console.h"

#include "host/write_all.h"

namespace warden {

// Standard error is the last word: when it cannot take the text there is
// nowhere left to say so.
void Console::ReportError(std::string_view text) { (void)WriteAll(2, text); }

}  // namespace warden
