// ReadInteger fed through the console's line input: the input's bytes are
// the key codes, then Enter.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "host/halt.h"
#include "support/field_editors.h"

using namespace warden;
using namespace warden::fuzz;

namespace {

struct TypedLine {
  bool broke = false;  // Ctrl-C, or the keys ran out: Ctrl-Break
  std::string text;
  size_t longest = 0;  // the most characters the line held at once
};

// The DOS line input: Backspace or Ctrl-S erases one character, Esc or
// Ctrl-A all, a key of two codes (0 and a scan code) types nothing, other
// control codes are ignored, 126 characters at most, Enter ends.
TypedLine ModelLineInput(const std::vector<int>& keys) {
  TypedLine line;
  size_t next = 0;
  auto key = [&]() -> std::optional<int> {
    if (next == keys.size() || keys[next] == 3) return std::nullopt;
    return keys[next++];
  };
  while (true) {
    std::optional<int> k = key();
    if (!k) {
      line.broke = true;
      return line;
    }
    if (*k == 13) return line;
    if (*k == 0) {
      if (!key()) {
        line.broke = true;
        return line;
      }
    } else if (*k == 8 || *k == 19) {
      if (!line.text.empty()) line.text.pop_back();
    } else if (*k == 27 || *k == 1) {
      line.text.clear();
    } else if (*k >= 32 && line.text.size() < 126) {
      line.text += static_cast<char>(*k);
      line.longest = std::max(line.longest, line.text.size());
    }
  }
}

// Turbo Pascal's Val into a 32-bit integer, from its rules: blanks first,
// a sign, decimal digits or "$" and hexadecimal ones, and nothing after.
// A decimal value must lie in the signed 32-bit range; a hexadecimal one
// may use all 32 bits. Empty when the text is no number.
std::optional<uint32_t> ModelVal(const std::string& text) {
  size_t i = text.find_first_not_of(' ');
  if (i == std::string::npos) return std::nullopt;
  bool minus = false;
  if (text[i] == '-' || text[i] == '+') minus = text[i++] == '-';
  bool hex = i < text.size() && text[i] == '$';
  if (hex) ++i;
  std::string digits = text.substr(i);
  if (digits.empty()) return std::nullopt;
  const std::string allowed = hex ? "0123456789ABCDEFabcdef" : "0123456789";
  if (digits.find_first_not_of(allowed) != std::string::npos) return std::nullopt;
  size_t first = digits.find_first_not_of('0');
  std::string significant = first == std::string::npos ? "0" : digits.substr(first);
  if (significant.size() > (hex ? 8u : 10u)) return std::nullopt;
  unsigned long long magnitude = std::stoull(significant, nullptr, hex ? 16 : 10);
  if (!hex && magnitude > (minus ? 2147483648ull : 2147483647ull)) return std::nullopt;
  // A number the field's 16 bits cannot hold is kept out like a typo.
  if (magnitude > (hex ? 0xFFFFull : minus ? 32768ull : 32767ull)) return std::nullopt;
  uint32_t bits = static_cast<uint32_t>(magnitude);
  return minus ? static_cast<uint32_t>(0u - bits) : bits;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<int> keys(data, data + size);
  keys.push_back(13);

  FixedClock clock(TestDate());
  Files files(TestFileSystem(), clock);
  MemoryConsole console;
  Platform p(files, console, clock, "");
  console.PushKeys(keys);
  const int16_t kUntouched = 0x5A5A;
  int16_t value = kUntouched;
  bool number = false;
  int code = p.Run([&] { number = ReadInteger(p, value); });

  TypedLine typed = ModelLineInput(keys);
  if (typed.broke) {
    FUZZ_CHECK(code == kExitBreak, "exit code " + std::to_string(code));
    FUZZ_CHECK(value == kUntouched, "a broken line still stored a value");
    return 0;
  }
  FUZZ_CHECK(code == kExitOk, "exit code " + std::to_string(code));
  // Text that is no number leaves the variable alone.
  std::optional<uint32_t> bits = ModelVal(typed.text);
  int16_t want = bits ? static_cast<int16_t>(static_cast<uint16_t>(*bits & 0xFFFF)) : kUntouched;
  FUZZ_CHECK(number == bits.has_value(),
             Show(typed.text) + (number ? " was" : " was not") + " taken as a number");
  FUZZ_CHECK(value == want, Show(typed.text) + " gave " + std::to_string(value) + ", not " +
                                std::to_string(want));

  // The echo: while the line never reached the end of the row (where the
  // console's Backspace cannot follow it back), the row shows exactly the
  // line, and the cursor waits at the start of the next row.
  if (typed.longest < 80) {
    std::string row = console.screen().RowBytes(1);
    std::string shown = typed.text + std::string(80 - typed.text.size(), ' ');
    FUZZ_CHECK(row == shown, "row " + Show(row) + " for " + Show(typed.text));
    FUZZ_CHECK(console.WhereX() == 1 && console.WhereY() == 2);
  }
  return 0;
}
