/*
 * Joins the console's lines, ending even the last with a newline.
 */
#include "tests/test_support.h"

namespace warden {

std::string ConsoleText(const MemoryConsole& console) {
  std::string text;
  for (const std::string& line : console.lines()) text += line + "\n";
  return text;
}

}  // namespace warden
