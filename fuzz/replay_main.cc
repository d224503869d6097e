// Runs a fuzz target over saved inputs, without the fuzzer: every file in
// the directories given (not recursive), in name order. The default test
// run replays the seed corpus and every crash input this way. A directory
// that is missing counts as empty; when none of them holds an input, the
// replay fails, so that a moved corpus cannot pass unnoticed.
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

char g_current[4096];

// A failed invariant aborts; name the input that did it.
void OnFatal(int sig) {
  const char prefix[] = "\nreplay: input that failed: ";
  // Nothing to do if standard error is gone: the abort still fails the test.
  if (write(2, prefix, sizeof prefix - 1) < 0 || write(2, g_current, strlen(g_current)) < 0 ||
      write(2, "\n", 1) < 0) {
  }
  signal(sig, SIG_DFL);
  raise(sig);
}

std::vector<std::string> Inputs(const std::string& dir) {
  std::vector<std::string> files;
  DIR* d = opendir(dir.c_str());
  if (!d) return files;
  while (dirent* e = readdir(d)) {
    std::string path = dir + "/" + e->d_name;
    struct stat st;
    if (e->d_name[0] == '.' || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    files.push_back(path);
  }
  closedir(d);
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s DIR...\n", argv[0]);
    return 2;
  }
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  for (int sig : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) signal(sig, OnFatal);
  size_t total = 0;
  for (int i = 1; i < argc; ++i) {
    std::vector<std::string> files = Inputs(argv[i]);
    for (const std::string& path : files) {
      snprintf(g_current, sizeof g_current, "%s", path.c_str());
      std::ifstream in(path, std::ios::binary);
      std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    printf("%s: %zu inputs\n", argv[i], files.size());
    total += files.size();
  }
  if (total == 0) {
    fprintf(stderr, "replay: no inputs found\n");
    return 1;
  }
  printf("replayed %zu inputs, all invariants held\n", total);
  return 0;
}
