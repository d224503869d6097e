// The colour-code writers and the text helpers on any text; the same text
// also through the checker's real console, the line stream with ANSI
// colours, whose output is read back the way a terminal reads it.
//
// Input: one byte of starting colours (text colour in the low nibble,
// background in bits 4-6, bit 7 picks ColorWriteLn over ColorWrite), one
// byte for TwoDigits' high byte and PadText's width (its low bit also
// tells the line stream whether the terminal has SGR 90-97), then the text.
#include <cstddef>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "console/line_console.h"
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

// What a terminal shows of a byte stream: each glyph's code point and
// colours. Only SGR sequences, line ends and UTF-8 text are accepted; any
// other control byte, escape sequence, C1 control or bad UTF-8 fails.
struct Shown {
  char32_t code;
  int fg, bg;  // DOS colours, -1 before any SGR
  bool operator==(const Shown&) const = default;
};
constexpr char32_t kLineEnd = 0xFFFFFFFF;

std::vector<Shown> Terminal(const std::string& out, bool* reset_at_end) {
  std::vector<Shown> shown;
  // ANSI numbers red first, DOS blue first.
  static const int kDosOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  int ansi_fg = -1, ansi_bg = -1;
  bool bold = false, bright = false;
  *reset_at_end = false;
  size_t i = 0;
  while (i < out.size()) {
    unsigned char c = out[i];
    if (c == 0x1B) {
      FUZZ_CHECK(i + 1 < out.size() && out[i + 1] == '[', "an escape that is no SGR");
      size_t end = out.find_first_not_of("0123456789;", i + 2);
      FUZZ_CHECK(end != std::string::npos && out[end] == 'm', "an escape sequence other than SGR");
      std::string params = out.substr(i + 2, end - i - 2) + ";";
      size_t start = 0;
      while (start < params.size()) {
        size_t semi = params.find(';', start);
        int n = semi == start ? 0 : std::stoi(params.substr(start, semi - start));
        if (n == 0) {
          ansi_fg = ansi_bg = -1;
          bold = bright = false;
        } else if (n == 1) {
          bold = true;
        } else if (n >= 30 && n <= 37) {
          ansi_fg = n - 30;
          bright = false;
        } else if (n >= 90 && n <= 97) {
          ansi_fg = n - 90;
          bright = true;
        } else if (n >= 40 && n <= 47) {
          ansi_bg = n - 40;
        } else {
          FUZZ_CHECK(false, "SGR parameter " + std::to_string(n));
        }
        start = semi + 1;
      }
      i = end + 1;
      *reset_at_end = i == out.size() && params == "0;";
      continue;
    }
    if (c == '\n') {
      shown.push_back({kLineEnd, 0, 0});
      ++i;
      continue;
    }
    FUZZ_CHECK(c >= 0x20 && c != 0x7F, "control byte " + std::to_string(c) + " sent to the terminal");
    char32_t code;
    size_t extra;
    if (c < 0x80) code = c, extra = 0;
    else if ((c & 0xE0) == 0xC0) code = c & 0x1F, extra = 1;
    else if ((c & 0xF0) == 0xE0) code = c & 0x0F, extra = 2;
    else if ((c & 0xF8) == 0xF0) code = c & 0x07, extra = 3;
    else FUZZ_CHECK(false, "not UTF-8");
    FUZZ_CHECK(i + extra < out.size(), "UTF-8 cut short");
    for (size_t k = 1; k <= extra; ++k) {
      unsigned char cont = out[i + k];
      FUZZ_CHECK((cont & 0xC0) == 0x80, "bad UTF-8 continuation");
      code = code << 6 | (cont & 0x3F);
    }
    static const char32_t kLeast[4] = {0, 0x80, 0x800, 0x10000};
    FUZZ_CHECK(code >= kLeast[extra] && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF),
               "overlong or invalid UTF-8");
    FUZZ_CHECK(!(code >= 0x80 && code <= 0x9F), "a C1 control sent to the terminal");
    int fg = ansi_fg < 0 ? -1 : kDosOfAnsi[ansi_fg] | ((bold || bright) ? 8 : 0);
    int bg = ansi_bg < 0 ? -1 : kDosOfAnsi[ansi_bg];
    shown.push_back({code, fg, bg});
    i += extra + 1;
  }
  return shown;
}

// The screen glyph of each CP437 byte must be one and the same code point
// every time, no two bytes alike (but NUL, which the PC screen shows as a
// blank), and printable ASCII itself.
void CheckGlyph(std::map<uint8_t, char32_t>& seen, uint8_t byte, char32_t code) {
  if (byte >= 0x20 && byte < 0x7F) FUZZ_CHECK(code == byte, "ASCII shown as another glyph");
  if (byte == 0) {
    FUZZ_CHECK(code == ' ', "NUL not shown as a blank");
    return;
  }
  auto [it, fresh] = seen.emplace(byte, code);
  FUZZ_CHECK(it->second == code, "one byte shown as two glyphs");
  if (fresh)
    for (const auto& [other, other_code] : seen)
      FUZZ_CHECK(other == byte || other == 0 || other_code != code, "two bytes shown as one glyph");
}

// Sends the text through the line stream: ColorWrite (or ColorWriteLn),
// then the same text as data, every byte a glyph; checks what a terminal
// makes of it.
void CheckLineStream(const std::string& text, int fg, int bg, bool with_line_end, bool bright) {
  static int fd = memfd_create("line_stream", 0);
  FUZZ_CHECK(fd >= 0);
  FUZZ_CHECK(ftruncate(fd, 0) == 0 && lseek(fd, 0, SEEK_SET) == 0);
  {
    FixedClock clock(TestDate());
    Files files(TestFileSystem(), clock);
    LineConsole console(fd, true, bright);
    Platform p(files, console, clock, "");
    p.TextColor(fg);
    p.TextBackground(bg);
    if (with_line_end) ColorWriteLn(p, text);
    else ColorWrite(p, text);
    p.WriteGlyphs(text);
    console.Finish();
  }
  std::string out(static_cast<size_t>(lseek(fd, 0, SEEK_END)), '\0');
  FUZZ_CHECK(pread(fd, out.data(), out.size(), 0) == static_cast<ssize_t>(out.size()));

  // What should appear: the colour writer's glyphs, where a line feed ends
  // the line and CR, BS and BEL do nothing on a stream; then the text as
  // it is, in the colour the writer left.
  int model_fg = fg;
  std::vector<Glyph> glyphs = ModelWrite(text, &model_fg);
  std::vector<std::pair<int, int>> want;  // byte (or -1 for a line end), colour
  for (const Glyph& g : glyphs) {
    if (g.ch == '\n') want.push_back({-1, 0});
    else if (!ActsOnConsole(g.ch)) want.push_back({g.ch, g.fg});
  }
  if (with_line_end) want.push_back({-1, 0});
  for (unsigned char c : text) want.push_back({c, model_fg});

  bool reset = false;
  std::vector<Shown> shown = Terminal(out, &reset);
  FUZZ_CHECK(shown.size() == want.size(), "the terminal shows " + std::to_string(shown.size()) +
                                              " glyphs and line ends, not " + std::to_string(want.size()));
  std::map<uint8_t, char32_t> seen;
  for (size_t i = 0; i < want.size(); ++i) {
    if (want[i].first < 0) {
      FUZZ_CHECK(shown[i].code == kLineEnd, "a line end missing");
      continue;
    }
    FUZZ_CHECK(shown[i].code != kLineEnd, "a line end too many");
    CheckGlyph(seen, static_cast<uint8_t>(want[i].first), shown[i].code);
    FUZZ_CHECK(shown[i].fg == want[i].second && shown[i].bg == bg,
               "glyph " + std::to_string(i) + " in colour " + std::to_string(shown[i].fg) + "/" +
                   std::to_string(shown[i].bg) + ", not " + std::to_string(want[i].second) + "/" +
                   std::to_string(bg));
  }
  bool coloured = std::any_of(want.begin(), want.end(), [](const auto& w) { return w.first >= 0; });
  FUZZ_CHECK(!coloured || reset, "the terminal's colours are not reset at the end");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InputReader in(data, size);
  uint8_t colours = in.Byte();
  uint8_t extra = in.Byte();
  std::string text(in.Rest());
  bool with_line_end = colours & 0x80;
  int fg = colours & 0x0F;
  int bg = (colours >> 4) & 0x07;

  FixedClock clock(TestDate());
  Files files(TestFileSystem(), clock);
  RecordingConsole console;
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
  if (acting == 0 && glyphs < static_cast<size_t>(kScreenWidth) * (kScreenHeight - 1)) {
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

  CheckLineStream(text, fg, bg, with_line_end, extra & 1);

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
