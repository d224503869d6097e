/*
 * Turns a broken invariant into a note on stderr and an abort, and renders raw bytes readably for
 * such notes. One global path holds the scratch directory: ScratchPath fills it on first use,
 * CleanScratch empties that directory between uses, and an exit handler removes it. WatchedConsole
 * inspects text before passing it on to MemoryConsole.
 */
#include "fuzz/fuzz_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>

namespace warden::fuzz {

void Fail(const char* file, int line, const char* cond, const std::string& note) {
  fprintf(stderr, "\n%s:%d: invariant broken: %s\n", file, line, cond);
  if (!note.empty()) fprintf(stderr, "  %s\n", note.c_str());
  fflush(stderr);
  abort();
}

std::string Show(std::string_view bytes) {
  std::string out = "\"";
  for (unsigned char c : bytes) {
    // Quotes and backslashes are escaped too, so the output stays unambiguous: a line feed becomes
    // \x0A, a backslash \x5C.
    if (c >= 32 && c < 127 && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out + "\"";
}

namespace {

std::string g_scratch;

void RemoveScratch() {
  if (g_scratch.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(g_scratch, ignored);
}

}  // namespace

const std::string& ScratchPath() {
  if (!g_scratch.empty()) return g_scratch;
  // The settings save syncs its file; on a disk that costs milliseconds an
  // input, on tmpfs nothing.
  std::string base = "/dev/shm";
  if (access(base.c_str(), W_OK) != 0) {
    const char* tmp = getenv("TMPDIR");
    base = tmp && *tmp ? tmp : "/tmp";
  }
  std::string pattern = base + "/statwarden-fuzz-XXXXXX";
  // mkdtemp overwrites the X's in place, so pattern then holds the real name.
  if (!mkdtemp(pattern.data())) {
    perror("mkdtemp");
    abort();
  }
  g_scratch = pattern + "/";
  atexit(RemoveScratch);
  return g_scratch;
}

void CleanScratch() {
  const std::string& dir = ScratchPath();
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ignored))
    std::filesystem::remove_all(entry.path(), ignored);
}

void WriteBytes(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so a late write error still shows in good().
  out.close();
  FUZZ_CHECK(out.good(), "cannot write " + path);
}

void WatchedConsole::Write(std::string_view bytes) {
  if (!control_written_) {
    // Unsigned, or bytes from 128 up could turn negative and count as control bytes.
    for (unsigned char c : bytes) {
      if (c < 32) {
        control_written_ = true;
        first_control_text_ = std::string(bytes);
        break;
      }
    }
  }
  MemoryConsole::Write(bytes);
}

}  // namespace warden::fuzz
