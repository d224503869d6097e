// The colour-code writers and the text helpers on any text.
//
// Input: one byte of starting colours (text colour in the low nibble,
// background in bits 4-6, bit 7 picks ColorWriteLn over ColorWrite), one
// byte for TwoDigits' high byte and PadText's width, then the text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "support/color_text.h"

using namespace warden;
using namespace warden::fuzz;

namespace {

// Every byte the console was asked to write, with the text colour in force.
struct Glyph {
  uint8_t ch;
  int fg;
  bool operator==(const Glyph&) const = default;
};

class RecordingConsole : public MemoryConsole {
 public:
  void Write(std::string_view bytes) override {
    for (unsigned char c : bytes) written.push_back({c, TextColor()});
    MemoryConsole::Write(bytes);
  }
  void WriteGlyphs(std::string_view bytes) override {
    for (unsigned char c : bytes) written.push_back({c, TextColor()});
    MemoryConsole::WriteGlyphs(bytes);
  }
  std::vector<Glyph> written;
};

// The fifteen selectors and their colours, as the palette table gives them.
int ModelColour(unsigned char c) {
  static const char kSelectors[] = "1234567890!@#$%";
  for (int i = 0; i < 15; ++i)
    if (static_cast<unsigned char>(kSelectors[i]) == c) return i + 1;
  return -1;
}

// The writer as a two-state machine: after a back-quote, a selector sets
// the colour, another back-quote starts over, anything else is text.
std::vector<Glyph> ModelWrite(std::string_view text, int* fg) {
  std::vector<Glyph> out;
  bool after_quote = false;
  for (unsigned char c : text) {
    if (!after_quote) {
      if (c == '`') after_quote = true;
      else out.push_back({c, *fg});
      continue;
    }
    if (ModelColour(c) > 0) {
      *fg = ModelColour(c);
      after_quote = false;
    } else if (c != '`') {
      out.push_back({c, *fg});
      after_quote = false;
    }
  }
  return out;
}

std::string ModelStrip(std::string_view text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '`') i += 2;
    else out += text[i++];
  }
  return out;
}

bool ActsOnConsole(uint8_t c) { return c == '\r' || c == '\n' || c == 8 || c == 7; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InputReader in(data, size);
  uint8_t colours = in.Byte();
  uint8_t extra = in.Byte();
  std::string text(in.Rest());
  bool with_line_end = colours & 0x80;
  int fg = colours & 0x0F;
  int bg = (colours >> 4) & 0x07;

  Files files;
  RecordingConsole console;
  FixedClock clock(FixedDate());
  Platform p(files, console, clock, "");
  p.TextColor(fg);
  p.TextBackground(bg);
  if (with_line_end) ColorWriteLn(p, text);
  else ColorWrite(p, text);

  int model_fg = fg;
  std::vector<Glyph> want = ModelWrite(text, &model_fg);
  FUZZ_CHECK(console.written == want, "text " + Show(text));
  FUZZ_CHECK(console.TextColor() == model_fg);
  FUZZ_CHECK(console.Background() == bg, "no code touches the background");
  for (const Glyph& g : console.written) FUZZ_CHECK(g.ch != '`', "a back-quote reached the screen");

  // The glyphs on the screen: one cell for each byte that does not act on
  // the console, in row order from the top left while nothing scrolls.
  size_t glyphs = 0, acting = 0;
  for (const Glyph& g : want) (ActsOnConsole(g.ch) ? acting : glyphs)++;
  if (acting == 0 && glyphs < static_cast<size_t>(kScreenWidth * (kScreenHeight - 1))) {
    const Screen& s = console.screen();
    for (size_t i = 0; i < glyphs; ++i) {
      const Cell& cell = s.at(static_cast<int>(i % kScreenWidth) + 1, static_cast<int>(i / kScreenWidth) + 1);
      FUZZ_CHECK(cell.ch == want[i].ch && cell.fg() == want[i].fg && cell.bg() == bg,
                 "cell " + std::to_string(i) + " of " + Show(text));
    }
    const Cell& after = s.at(static_cast<int>(glyphs % kScreenWidth) + 1,
                             static_cast<int>(glyphs / kScreenWidth) + 1);
    FUZZ_CHECK(after.ch == ' ', "nothing written past the text");
    int x = with_line_end ? 1 : static_cast<int>(glyphs % kScreenWidth) + 1;
    int y = static_cast<int>(glyphs / kScreenWidth) + 1 + (with_line_end ? 1 : 0);
    FUZZ_CHECK(console.WhereX() == x && console.WhereY() == y, "cursor after " + Show(text));
  }
  FUZZ_CHECK(console.lines().size() == (with_line_end ? 1u : 0u));

  std::string plain = StripColorCodes(text);
  FUZZ_CHECK(plain.find('`') == std::string::npos, "StripColorCodes left a back-quote in " + Show(text));
  FUZZ_CHECK(plain == ModelStrip(text), Show(text) + " stripped to " + Show(plain));

  std::string upper = UpperCase(text);
  FUZZ_CHECK(upper.size() == text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = text[i];
    unsigned char want_c = (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
    FUZZ_CHECK(static_cast<unsigned char>(upper[i]) == want_c);
  }

  std::string trimmed = TrimTrailing(text);
  size_t keep = text.size();
  while (keep > 0 && text[keep - 1] == ' ') --keep;
  FUZZ_CHECK(trimmed == text.substr(0, keep));

  uint16_t number = static_cast<uint16_t>(extra << 8 | (text.empty() ? 0 : text[0] & 0xFF));
  std::string two = TwoDigits(number);
  FUZZ_CHECK(two == (number < 10 ? "0" : "") + std::to_string(number));

  int width = extra;
  std::string padded = PadText(text, width);
  FUZZ_CHECK(padded.size() == std::max<size_t>(text.size(), width));
  FUZZ_CHECK(padded.compare(padded.size() - text.size(), text.size(), text) == 0);
  FUZZ_CHECK(padded.find_first_not_of(' ') == std::string::npos ||
             padded.find_first_not_of(' ') >= padded.size() - text.size());
  return 0;
}
