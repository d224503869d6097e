// The console window's keys and cells: a key event becomes the codes a DOS
// program reads, a screen cell the console's own.
#include "console/console_window-win32.h"

#include <gtest/gtest.h>

namespace warden {
namespace {

KEY_EVENT_RECORD Key(wchar_t ch, WORD virtual_key, WORD scan, DWORD state = 0, BOOL down = TRUE,
                     WORD repeat = 1) {
  KEY_EVENT_RECORD key{};
  key.bKeyDown = down;
  key.wRepeatCount = repeat;
  key.wVirtualKeyCode = virtual_key;
  key.wVirtualScanCode = scan;
  key.uChar.UnicodeChar = ch;
  key.dwControlKeyState = state;
  return key;
}

TEST(ConsoleWindowKeys, EventsBecomeDosCodes) {
  struct Case {
    const char* what;
    KEY_EVENT_RECORD key;
    std::deque<int> codes;
  } cases[] = {
      {"a letter", Key(L'q', 'Q', 0x10), {'q'}},
      {"Enter", Key(L'\r', VK_RETURN, 0x1C), {13}},
      {"Ctrl-C is a key", Key(3, 'C', 0x2E, LEFT_CTRL_PRESSED), {3}},
      {"an arrow: 0 and its scan code", Key(0, VK_DOWN, 0x50, ENHANCED_KEY), {0, 80}},
      {"F1", Key(0, VK_F1, 0x3B), {0, 59}},
      {"F12 has the BIOS's extended code", Key(0, VK_F12, 0x58), {0, 134}},
      {"Shift-Tab", Key(L'\t', VK_TAB, 0x0F, SHIFT_PRESSED), {0, 15}},
      {"Alt and a letter", Key(L'x', 'X', 0x2D, LEFT_ALT_PRESSED), {0, 0x2D}},
      {"AltGr gives its character",
       Key(L'@', 'Q', 0x10, LEFT_CTRL_PRESSED | RIGHT_ALT_PRESSED),
       {'@'}},
      {"a CP437 letter", Key(L'\u00e9', 0, 0), {0x82}},
      {"a letter CP437 lacks", Key(L'\u0153', 0, 0), {}},
      {"a key up", Key(L'q', 'Q', 0x10, 0, FALSE), {}},
      {"a shift key alone", Key(0, VK_SHIFT, 0x2A, SHIFT_PRESSED), {}},
      {"a repeated key", Key(0, VK_LEFT, 0x4B, ENHANCED_KEY, TRUE, 2), {0, 75, 0, 75}},
  };
  for (const Case& c : cases) {
    std::deque<int> codes;
    ConsoleWindow::KeyCodes(c.key, &codes);
    EXPECT_EQ(codes, c.codes) << c.what;
  }
}

TEST(ConsoleWindowCells, DosColoursAreTheConsolesAttributes) {
  // Light green on blue: the DOS attribute is the console's
  // (FOREGROUND_GREEN | FOREGROUND_INTENSITY | BACKGROUND_BLUE).
  CHAR_INFO cell = ConsoleWindow::CellOf(Cell{0xC4, 0x1A});
  EXPECT_EQ(cell.Char.UnicodeChar, L'\u2500');
  EXPECT_EQ(cell.Attributes, FOREGROUND_GREEN | FOREGROUND_INTENSITY | BACKGROUND_BLUE);
  // NUL and 255 are blanks, the glyphs below 32 CP437's own.
  EXPECT_EQ(ConsoleWindow::CellOf(Cell{0, 0x07}).Char.UnicodeChar, L' ');
  EXPECT_EQ(ConsoleWindow::CellOf(Cell{0xFF, 0x07}).Char.UnicodeChar, L' ');
  EXPECT_EQ(ConsoleWindow::CellOf(Cell{1, 0x07}).Char.UnicodeChar, L'\u263A');
}

}  // namespace
}  // namespace warden
