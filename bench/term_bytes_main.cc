// term_bytes: how many bytes the editor sends to the terminal for one key,
// against a repaint of the whole screen. The editor's screens redraw from
// scratch after every key; the terminal console sends only the cells that
// changed, and this measures what that saves on the two commonest kinds of
// key: one that changes nothing (an ignored key on the main menu) and one
// that changes a few numbers (">" on the level screen).
//
// The real editor runs on the real terminal console, writing to /dev/null,
// with its keys given in turn; the count of bytes written is taken at each
// key read, after the console has flushed the screen. Run on purpose:
// ctest -L bench, or build/term_bytes.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "editor/editor_run.h"
#include "host/clock.h"
#include "files/files.h"
#include "platform/platform.h"
#include "platform/program_host.h"
#include "console/terminal_console.h"

namespace warden {
namespace {

// The terminal console with its keys given: at each key read it notes the
// bytes sent so far, and on request the cost of repainting everything.
class MeasuredConsole : public TerminalConsole {
 public:
  MeasuredConsole(int out_fd, bool bright) : TerminalConsole(-1, out_fd, bright) {}

  struct Step {
    int key;
    bool repaint;  // measure a full repaint of the screen shown for this key
  };
  std::deque<Step> steps;
  std::vector<long long> sent_at_read;  // bytes sent when each key was read
  std::vector<long long> repaint_at_read;  // the repaint, or -1

  int ReadKey() override {
    sent_at_read.push_back(bytes_written());
    long long repaint = -1;
    if (steps.empty()) return kEndOfKeys;
    Step step = steps.front();
    steps.pop_front();
    if (step.repaint) {
      long long before = bytes_written();
      Invalidate();
      Flush();
      repaint = bytes_written() - before;
    }
    repaint_at_read.push_back(repaint);
    return step.key;
  }
};

struct Figures {
  long long first_paint, ignored_key, menu_repaint, to_level, next_level, level_repaint;
};

Figures Measure(bool bright, const std::string& dir) {
  int null = open("/dev/null", O_WRONLY);
  SystemClock clock;
  std::unique_ptr<FileSystem> file_system = OpenFileSystem();
  Files files(*file_system, clock);
  MeasuredConsole console(null, bright);
  console.steps = {
      {'x', true},   // 0: the menu as first drawn; x is ignored
      {'2', false},  // 1: the menu again
      {'>', false},  // 2: level 1
      {'q', true},   // 3: level 2
      {'Q', false},  // 4: the menu
  };
  Platform platform(files, console, clock, dir + "ward-cfg");
  int code = RunEditor(platform);
  close(null);
  if (code != 0 || console.sent_at_read.size() != 5) {
    fprintf(stderr, "term_bytes: the editor ended with code %d after %zu keys\n", code,
            console.sent_at_read.size());
    exit(1);
  }
  const auto& at = console.sent_at_read;
  const auto& repaint = console.repaint_at_read;
  // What was sent between two key reads, less a repaint measured there.
  auto between = [&](int a, int b) { return at[b] - at[a] - (repaint[a] > 0 ? repaint[a] : 0); };
  return Figures{at[0], between(0, 1), repaint[0], between(1, 2), between(2, 3), repaint[3]};
}

}  // namespace
}  // namespace warden

int main() {
  using namespace warden;
  char dir_template[] = "/tmp/term-bytes-XXXXXX";
  const char* made = mkdtemp(dir_template);
  if (!made) {
    perror("term_bytes: mkdtemp");
    return 1;
  }
  std::string dir = std::string(made) + "/";
  printf("Bytes sent to the terminal for one key (80x25 screen, changed cells only):\n\n");
  printf("%-44s %14s %14s\n", "", "SGR 90-97", "bold (linux)");
  Figures bright = Measure(true, dir);
  unlink((dir + "STATWRD.DAT").c_str());
  Figures bold = Measure(false, dir);
  unlink((dir + "STATWRD.DAT").c_str());
  rmdir(made);
  auto line = [](const char* what, long long a, long long b) {
    printf("%-44s %14lld %14lld\n", what, a, b);
  };
  line("main menu, first drawn", bright.first_paint, bold.first_paint);
  line("main menu, an ignored key", bright.ignored_key, bold.ignored_key);
  line("main menu, full repaint", bright.menu_repaint, bold.menu_repaint);
  line("main menu to level screen (2)", bright.to_level, bold.to_level);
  line("level screen, > (level 1 to 2)", bright.next_level, bold.next_level);
  line("level screen, full repaint", bright.level_repaint, bold.level_repaint);
  return 0;
}
