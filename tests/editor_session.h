// For the tests: the whole editor run on the recording console with
// scripted keys, the screens it is expected to show and a full disk.
#ifndef STATWARDEN_TESTS_EDITOR_SESSION_H_
#define STATWARDEN_TESTS_EDITOR_SESSION_H_

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "editor/editor_run.h"
#include "tests/expected_record.h"
#include "tests/file_size_limit.h"
#include "tests/screen_rows.h"
#include "tests/test_support.h"

namespace warden {

// Key codes as the keyboard gives them.
struct Keys {
  std::vector<int> codes;
  Keys& Text(std::string_view text) {
    for (unsigned char c : text) codes.push_back(c);
    return *this;
  }
  Keys& Key(int code, int times = 1) {
    for (int i = 0; i < times; ++i) codes.push_back(code);
    return *this;
  }
  // A key without a character: 0, then its scan code.
  Keys& Scan(int scan) { return Key(0).Key(scan); }
  // The number of the next key added, as RecordingConsole counts them.
  size_t next() const { return codes.size(); }
};

constexpr int kEnterKey = 13;
constexpr int kBackspaceKey = 8;

// ward-cfg in a scratch directory of its own.
struct Session {
  Session() : rig(dir.path(), "ward-cfg") {}
  std::string Path() const { return dir / "STATWRD.DAT"; }
  std::string File() const { return ReadFile(Path()); }
  int Run(const Keys& keys) {
    rig.console.PushKeys(keys.codes);
    return RunEditor(rig.platform);
  }
  const Shot& AtKey(size_t n) const { return rig.console.AtKey(n); }
  const Shot& AfterKey(size_t n) const { return rig.console.AfterKey(n); }
  ScratchDir dir;
  Rig rig;
};

inline const char kBannerRow[] = "    {F}STATWARDEN {8}v1.5";

// An editor screen: the banner on row 3 and the given rows; all others
// empty.
inline std::vector<std::string> EditorScreen(const std::map<int, std::string>& rows) {
  std::vector<std::string> screen(kScreenHeight);
  screen[2] = kBannerRow;
  for (const auto& [y, text] : rows) screen[y - 1] = text;
  return screen;
}

}  // namespace warden

#endif
