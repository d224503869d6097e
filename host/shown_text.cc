#include "host/shown_text.h"

namespace warden {

std::string ShownText(std::string_view text) {
  std::string shown(text);
  for (char& c : shown) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) c = '?';
  }
  return shown;
}

}  // namespace warden
