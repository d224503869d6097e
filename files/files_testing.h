// For the tests of the DOS file services: a scratch directory and its Files,
// text read and appended line by line, and the code of a run-time error.
#ifndef STATWARDEN_FILES_FILES_TESTING_H_
#define STATWARDEN_FILES_FILES_TESTING_H_

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files/files.h"
#include "host/halt.h"
#include "tests/scratch_dir.h"
#include "tests/test_clock.h"
#include "tests/test_file_system.h"

namespace warden {

// The code of the run-time error that body ends the program with, or 0.
inline int RunTimeError(const std::function<void()>& body) {
  try {
    body();
  } catch (const Halt& halt) {
    EXPECT_TRUE(halt.runtime_error);
    return halt.code;
  }
  return 0;
}

class FilesTest : public ::testing::Test {
 protected:
  std::vector<std::string> ReadLines(const std::string& name) {
    std::vector<std::string> lines;
    DosFile f;
    files.OpenText(f, name);
    while (!files.EndOfText(f)) lines.push_back(files.ReadLine(f));
    files.Close(f);
    return lines;
  }
  void Append(const std::string& name, const std::vector<std::string>& lines) {
    DosFile f;
    files.AppendText(f, name);
    for (const std::string& l : lines) files.WriteLine(f, l);
    files.Close(f);
  }

  ScratchDir dir;
  FixedClock clock{TestDate()};
  Files files{TestFileSystem(), clock};
};

}  // namespace warden

#endif
