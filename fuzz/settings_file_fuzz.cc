// A settings record loaded and saved again. Whatever the 4796 bytes hold,
// the save gives them back as they were read, but for the directory the
// file was found in; the reserved block and the bytes after every string's
// length included. A file shorter than the record is refused with run-time
// error 100 and is left as it was.
//
// Input: the file's bytes. Shorter inputs are first tried as they are and
// then padded with zeros to the record's size; longer ones are written
// whole (only record 0 is read).
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "files/dos_errors.h"
#include "host/halt.h"
#include "settings/settings_file.h"
#include "settings/settings_record.h"

using namespace warden;
using namespace warden::fuzz;

namespace {

constexpr size_t kRecord = 4796;
constexpr size_t kDirField = 512;  // ProgramDir: a length byte and 255 characters
constexpr size_t kDirFieldSize = 256;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CleanScratch();
  const std::string& dir = ScratchPath();
  const std::string path = dir + "STATWRD.DAT";
  std::string input(reinterpret_cast<const char*>(data), size);

  if (size < kRecord) {
    WriteBytes(path, input);
    FuzzPlatform world(dir);
    SettingsRecord settings;
    settings.SetProgramDir(dir);
    int code = world.platform.Run([&] { ReadSettingsFile(world.platform, settings); });
    FUZZ_CHECK(code == kDosReadError, "a short file gave exit code " + std::to_string(code));
    FUZZ_CHECK(world.console.reported().rfind("Runtime error 100 at ", 0) == 0,
               world.console.reported());
    FUZZ_CHECK(ReadFile(path) == input, "a refused load changed the file");
    input.resize(kRecord, '\0');
  }
  WriteBytes(path, input);

  FuzzPlatform world(dir);
  SettingsRecord settings;
  settings.SetProgramDir(dir);
  int code = world.platform.Run([&] {
    ReadSettingsFile(world.platform, settings);
    ReplaceSettingsFile(world.platform, settings);
  });
  FUZZ_CHECK(code == 0, "exit code " + std::to_string(code) + " " + world.console.reported());
  FUZZ_CHECK(world.console.lines().empty(), "the load and save said something");

  std::string saved = ReadFile(path);
  FUZZ_CHECK(saved.size() == kRecord, "saved " + std::to_string(saved.size()) + " bytes");
  for (size_t i = 0; i < kRecord; ++i) {
    if (i >= kDirField && i < kDirField + kDirFieldSize) continue;
    FUZZ_CHECK(saved[i] == input[i], "byte " + std::to_string(i) + " changed");
  }
  // The directory the file was read from, whatever the file held there.
  FUZZ_CHECK(static_cast<uint8_t>(saved[kDirField]) == dir.size());
  FUZZ_CHECK(saved.compare(kDirField + 1, dir.size(), dir) == 0);
  FUZZ_CHECK(saved == std::string(reinterpret_cast<const char*>(settings.bytes.data()), kRecord),
             "the file is not the record in memory");
  // Nothing of the save is left around it: no temporary file, no lock.
  auto names = Entries(dir);
  FUZZ_CHECK(names.size() == 1 && names[0] == "STATWRD.DAT");
  return 0;
}
