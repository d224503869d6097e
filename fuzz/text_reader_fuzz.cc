// The DOS text-line reader on any file: OpenText, then ReadLine until
// EndOfText. Then the same file appended to: a Ctrl-Z among its last 128
// bytes cuts it there first, and the new line follows.
//
// Input: one mode byte, then the file's bytes. An odd mode puts some 64 KiB
// of long filler lines before them, so that the bytes straddle the point
// where the reader refills its buffer (a CR at the end of one fill and its
// LF at the start of the next, a Ctrl-Z right after a refill).
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/models.h"

using namespace warden;
using namespace warden::fuzz;

namespace {

// Lines of 299 characters, longer than the reader keeps; made once for each
// of the 64 lengths.
const std::string& Filler(uint8_t mode) {
  static std::string made[64];
  std::string& filler = made[(mode >> 1) % 64];
  if (!filler.empty()) return filler;
  size_t want = 65536 - 32 + (mode >> 1) % 64;
  while (filler.size() < want) {
    std::string line(299, static_cast<char>('a' + filler.size() % 26));
    filler += line + "\r\n";
  }
  filler.resize(want);
  return filler;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InputReader in(data, size);
  uint8_t mode = in.Byte();
  std::string content = (mode & 1) ? Filler(mode) : std::string();
  content += in.Rest();
  std::string path = ScratchPath() + "TEXT.DAT";
  WriteBytes(path, content);

  FixedClock clock(TestDate());
  Files files(TestFileSystem(), clock);
  DosFile f;
  files.OpenText(f, path);
  FUZZ_CHECK(files.pending() == 0 && f.is_open());
  std::vector<std::string> lines;
  // Every line but an empty last one takes at least one byte of the file.
  size_t bound = content.size() + 1;
  while (!files.EndOfText(f)) {
    FUZZ_CHECK(lines.size() <= bound, "the reader does not come to an end");
    lines.push_back(files.ReadLine(f));
    const std::string& line = lines.back();
    FUZZ_CHECK(line.size() <= 255, "a line of " + std::to_string(line.size()));
    FUZZ_CHECK(line.find('\r') == std::string::npos, "a CR in " + Show(line));
    FUZZ_CHECK(line.find('\n') == std::string::npos, "an LF in " + Show(line));
    FUZZ_CHECK(line.find('\x1A') == std::string::npos, "a Ctrl-Z in " + Show(line));
  }
  // The end stays the end.
  FUZZ_CHECK(files.EndOfText(f));
  FUZZ_CHECK(files.ReadLine(f).empty());
  FUZZ_CHECK(files.EndOfText(f));
  FUZZ_CHECK(files.pending() == 0);
  files.Close(f);

  std::vector<std::string> want = DosTextLines(content);
  FUZZ_CHECK(lines.size() == want.size(),
             std::to_string(lines.size()) + " lines, not " + std::to_string(want.size()));
  for (size_t i = 0; i < want.size(); ++i)
    FUZZ_CHECK(lines[i] == want[i], "line " + std::to_string(i) + " is " + Show(lines[i]) +
                                        ", not " + Show(want[i]));

  size_t tail = std::min<size_t>(content.size(), 128);
  size_t z = content.find('\x1A', content.size() - tail);
  std::string kept = z == std::string::npos ? content : content.substr(0, z);
  files.AppendText(f, path);
  files.WriteLine(f, "appended");
  files.Close(f);
  FUZZ_CHECK(files.pending() == 0);
  std::string appended = ReadFile(path);
  FUZZ_CHECK(appended == kept + "appended\r\n",
             "appending to " + Show(content.substr(content.size() - tail)) + " left " +
                 Show(appended.substr(appended.size() - std::min<size_t>(appended.size(), 140))));
  return 0;
}
