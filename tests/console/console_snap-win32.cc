// console-snap: runs a program in this process's console, types keys into
// it and reads its cells back, as a user at the console window would see
// them. The cells come from the console itself (ReadConsoleOutputW of the
// buffer the window shows), so what is compared is what the console holds,
// whatever drew it.
//
//   console-snap SCRIPT OUTDIR
//
// SCRIPT has one step a line:
//   size W H          the buffer and the window W x H, cleared
//   run DIR COMMAND   starts COMMAND in DIR, in this console (its program
//                     named by its full path: a bare name is looked for
//                     beside console-snap first)
//   wait TEXT         until the shown buffer holds TEXT (30 s at most)
//   keys TEXT         types TEXT, one key a character
//   key NAME          one key without a character: up, down, left, right,
//                     home, end, pgup, pgdn, enter, esc
//   hold NAME         writes OUTDIR/NAME.held and waits (60 s at most) for
//                     OUTDIR/NAME.go: a screenshot of the window meanwhile
//   snap NAME         OUTDIR/NAME.cells: a line a row, its text (UTF-8),
//                     a tab and the attribute of each cell (two hex digits)
//   end NAME          waits for the program's end (60 s at most) and writes
//                     its exit code to OUTDIR/NAME.rc
// Exit code 0 when every step was done, 1 with a message on standard error
// (to OUTDIR/console-snap.log, the console being the program's) otherwise.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::ofstream g_log;

std::string Utf8(const std::wstring& wide) {
  int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string out(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

std::wstring Wide(const std::string& utf8) {
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(n, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

// The buffer the window shows now: CONOUT$ opens the active one.
HANDLE ShownBuffer() {
  return CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, 0, nullptr);
}

struct Cells {
  int width = 0, height = 0;
  std::vector<CHAR_INFO> cells;
};

// The window's rows of the shown buffer.
bool ReadShown(Cells* out) {
  HANDLE buffer = ShownBuffer();
  CONSOLE_SCREEN_BUFFER_INFO info;
  bool ok = GetConsoleScreenBufferInfo(buffer, &info);
  if (ok) {
    SMALL_RECT area = info.srWindow;
    out->width = area.Right - area.Left + 1;
    out->height = area.Bottom - area.Top + 1;
    out->cells.assign(static_cast<size_t>(out->width) * out->height, CHAR_INFO{});
    COORD size{static_cast<SHORT>(out->width), static_cast<SHORT>(out->height)};
    ok = ReadConsoleOutputW(buffer, out->cells.data(), size, COORD{0, 0}, &area);
  }
  CloseHandle(buffer);
  return ok;
}

std::wstring Text(const Cells& shown) {
  std::wstring text;
  for (int r = 0; r < shown.height; ++r) {
    for (int c = 0; c < shown.width; ++c) text += shown.cells[r * shown.width + c].Char.UnicodeChar;
    text += L'\n';
  }
  return text;
}

// Until the text is there and the cells have stopped changing: a screen
// is written a row at a time.
bool Wait(const std::string& text) {
  std::wstring wanted = Wide(text), last;
  Cells shown;
  for (int i = 0, same = 0; i < 600; ++i) {
    if (ReadShown(&shown)) {
      std::wstring now = Text(shown);
      for (const CHAR_INFO& cell : shown.cells) now += static_cast<wchar_t>(cell.Attributes + 1);
      same = now == last ? same + 1 : 0;
      last = now;
      if (same >= 2 && Text(shown).find(wanted) != std::wstring::npos) return true;
    }
    Sleep(50);
  }
  g_log << "the console never showed '" << text << "'; it shows:\n" << Utf8(Text(shown));
  return false;
}

bool Snap(const std::string& path) {
  Cells shown;
  if (!ReadShown(&shown)) {
    g_log << "cannot read the console's cells\n";
    return false;
  }
  std::ofstream out(path, std::ios::binary);
  for (int r = 0; r < shown.height; ++r) {
    std::wstring row;
    std::string attributes;
    for (int c = 0; c < shown.width; ++c) {
      const CHAR_INFO& cell = shown.cells[r * shown.width + c];
      row += cell.Char.UnicodeChar ? cell.Char.UnicodeChar : L' ';
      char hex[3];
      snprintf(hex, sizeof hex, "%02x", cell.Attributes & 0xFF);
      attributes += hex;
    }
    out << Utf8(row) << '\t' << attributes << '\n';
  }
  return static_cast<bool>(out);
}

void Type(HANDLE in, wchar_t ch, WORD key, WORD scan, DWORD state = 0) {
  INPUT_RECORD press[2] = {};
  for (int i = 0; i < 2; ++i) {
    press[i].EventType = KEY_EVENT;
    KEY_EVENT_RECORD& k = press[i].Event.KeyEvent;
    k.bKeyDown = i == 0;
    k.wRepeatCount = 1;
    k.wVirtualKeyCode = key;
    k.wVirtualScanCode = scan;
    k.uChar.UnicodeChar = ch;
    k.dwControlKeyState = state;
  }
  DWORD n;
  WriteConsoleInputW(in, press, 2, &n);
}

void TypeCharacter(HANDLE in, wchar_t ch) {
  SHORT vk = VkKeyScanW(ch);
  WORD key = vk == -1 ? 0 : LOBYTE(vk);
  DWORD state = vk != -1 && (HIBYTE(vk) & 1) ? SHIFT_PRESSED : 0;
  Type(in, ch, key, static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC)), state);
}

bool TypeNamed(HANDLE in, const std::string& name) {
  struct Named {
    const char* name;
    WORD key, scan;
    wchar_t ch;
  } keys[] = {
      {"up", VK_UP, 0x48, 0},        {"down", VK_DOWN, 0x50, 0}, {"left", VK_LEFT, 0x4B, 0},
      {"right", VK_RIGHT, 0x4D, 0},  {"home", VK_HOME, 0x47, 0}, {"end", VK_END, 0x4F, 0},
      {"pgup", VK_PRIOR, 0x49, 0},   {"pgdn", VK_NEXT, 0x51, 0}, {"enter", VK_RETURN, 0x1C, L'\r'},
      {"esc", VK_ESCAPE, 0x01, 0x1B}};
  for (const Named& k : keys) {
    if (name != k.name) continue;
    Type(in, k.ch, k.key, k.scan, k.ch ? 0 : ENHANCED_KEY);
    return true;
  }
  g_log << "no key named '" << name << "'\n";
  return false;
}

bool SetSize(int width, int height) {
  HANDLE out = ShownBuffer();
  // The window first made small enough for any buffer, then the buffer,
  // then the window to fill it.
  SMALL_RECT tiny{0, 0, 0, 0};
  SetConsoleWindowInfo(out, TRUE, &tiny);
  bool ok =
      SetConsoleScreenBufferSize(out, COORD{static_cast<SHORT>(width), static_cast<SHORT>(height)});
  SMALL_RECT window{0, 0, static_cast<SHORT>(width - 1), static_cast<SHORT>(height - 1)};
  ok = SetConsoleWindowInfo(out, TRUE, &window) && ok;
  DWORD n;
  FillConsoleOutputCharacterW(out, L' ', width * height, COORD{0, 0}, &n);
  FillConsoleOutputAttribute(out, 0x07, width * height, COORD{0, 0}, &n);
  SetConsoleTextAttribute(out, 0x07);
  SetConsoleCursorPosition(out, COORD{0, 0});
  CloseHandle(out);
  if (!ok) g_log << "cannot make the console " << width << "x" << height << "\n";
  return ok;
}

HANDLE Run(const std::string& dir, const std::string& command) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  std::wstring line = Wide(command);
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, Wide(dir).c_str(),
                      &startup, &child)) {
    g_log << "cannot start " << command << " (error " << GetLastError() << ")\n";
    return nullptr;
  }
  CloseHandle(child.hThread);
  return child.hProcess;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: console-snap SCRIPT OUTDIR\n");
    return 2;
  }
  std::string outdir = argv[2];
  g_log.open(outdir + "/console-snap.log");
  std::ifstream script(argv[1]);
  HANDLE in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  HANDLE child = nullptr;
  std::string line;
  int number = 0;
  while (std::getline(script, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    size_t space = line.find(' ');
    std::string step = line.substr(0, space);
    std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    bool ok = true;
    if (step == "size") {
      int width = 0, height = 0;
      std::istringstream(rest) >> width >> height;
      ok = SetSize(width, height);
    } else if (step == "run") {
      size_t gap = rest.find(' ');
      child = Run(rest.substr(0, gap), rest.substr(gap + 1));
      ok = child != nullptr;
    } else if (step == "wait") {
      ok = Wait(rest);
    } else if (step == "keys") {
      for (wchar_t ch : Wide(rest)) TypeCharacter(in, ch);
    } else if (step == "key") {
      ok = TypeNamed(in, rest);
    } else if (step == "hold") {
      std::ofstream(outdir + "/" + rest + ".held") << "held\n";
      std::string go = outdir + "/" + rest + ".go";
      ok = false;
      for (int i = 0; i < 1200 && !ok; ++i) {
        ok = GetFileAttributesA(go.c_str()) != INVALID_FILE_ATTRIBUTES;
        if (!ok) Sleep(50);
      }
      if (!ok) g_log << "nobody took the picture\n";
    } else if (step == "snap") {
      ok = Snap(outdir + "/" + rest + ".cells");
    } else if (step == "end") {
      DWORD code = 0;
      ok = child && WaitForSingleObject(child, 60000) == WAIT_OBJECT_0 &&
           GetExitCodeProcess(child, &code);
      if (ok) std::ofstream(outdir + "/" + rest + ".rc") << code << '\n';
      else g_log << "the program did not end\n";
      if (child) CloseHandle(child);
      child = nullptr;
    } else {
      g_log << "unknown step '" << step << "'\n";
      ok = false;
    }
    if (!ok) {
      g_log << "console-snap: " << argv[1] << ":" << number << ": " << line << " failed\n";
      if (child) TerminateProcess(child, 1);
      return 1;
    }
  }
  g_log << "console-snap: all steps done\n";
  return 0;
}
