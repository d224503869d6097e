// WARNMSG.DAT as the mail gets it. The game shows CP437; a Linux editor
// writes UTF-8, whose "é" the game would show as two wrong characters. So
// a template that is well-formed UTF-8 and holds a character past ASCII is
// read as UTF-8 and its lines go to the mail in CP437; any other template
// (CP437, or plain ASCII) is taken byte for byte. The choice is made for
// the whole template, never line by line: a CP437 template whose one line
// happens to be well-formed UTF-8 keeps all its bytes.
#ifndef STATWARDEN_CHECKER_WARNING_TEMPLATE_H_
#define STATWARDEN_CHECKER_WARNING_TEMPLATE_H_

#include <string>
#include <vector>

#include "files/files.h"

namespace warden {

struct WarningTemplate {
  std::vector<std::string> lines;  // CP437, as the DOS text rules read them
  bool utf8 = false;               // read as UTF-8
  // The characters CP437 lacks, mailed as "?", and the line (from 1) of
  // each, in the order they come.
  std::u32string lacking;
  std::vector<long> lacking_lines;
};

// Reads every line of an open template. A byte-order mark at the start of
// a UTF-8 template is no character of its first line (its selector digit
// comes after it).
WarningTemplate ReadWarningTemplate(Files& files, DosFile& f);

// The line on standard error for a template with characters CP437 lacks:
// `PATH is read as UTF-8: "€" (line 3) has no CP437 form and is mailed as
// "?"`. Empty when there are none.
std::string LackingCharactersNote(const std::string& path, const WarningTemplate& text);

}  // namespace warden

#endif
