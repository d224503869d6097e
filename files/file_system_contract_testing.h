// The contract of the file-system seam, as one suite run on every form of
// it: what Files and DosNames rely on of a FileSystem, whichever host makes
// the calls. file_system_contract_test.cc holds the cases and runs them on
// the host's own form and on the fault wrapper over it with nothing armed;
// a host with more forms runs them on those too (file_system_test.cc: the
// POSIX form with watches off).
#ifndef STATWARDEN_FILES_FILE_SYSTEM_CONTRACT_TESTING_H_
#define STATWARDEN_FILES_FILE_SYSTEM_CONTRACT_TESTING_H_

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files/file_system.h"
#include "tests/faulty_file_system.h"
#include "tests/scratch_dir.h"
#include "tests/test_file_system.h"

namespace warden {

// A form of the seam under test. make returns it, keeping in *owned what
// it had to make (a wrapper, the real form under it), which lives as long
// as the test.
struct FileSystemForm {
  std::string name;
  std::function<FileSystem&(std::vector<std::unique_ptr<FileSystem>>* owned)> make;
};

inline std::ostream& operator<<(std::ostream& out, const FileSystemForm& form) {
  return out << form.name;
}

// The test's name suffix: the form's.
inline std::string FormName(const ::testing::TestParamInfo<FileSystemForm>& test) {
  return test.param.name;
}

// The fault wrapper over the form that inner makes, with no fault armed:
// every call must come back as the real form gave it.
inline FileSystemForm UnarmedFaultsOver(const FileSystemForm& inner) {
  return {"UnarmedFaultsOver" + inner.name,
          [inner](std::vector<std::unique_ptr<FileSystem>>* owned) -> FileSystem& {
            FileSystem& real = inner.make(owned);
            owned->push_back(std::make_unique<FaultyFileSystem>(real));
            return *owned->back();
          }};
}

// A scratch directory held open by the form under test; every handle the
// test opens through Open and OpenDir here is closed at its end, before
// the directory goes (Windows removes nothing that is open).
class FileSystemContract : public ::testing::TestWithParam<FileSystemForm> {
 protected:
  void SetUp() override {
    fs_ = &GetParam().make(&owned_);
    ASSERT_EQ(fs().OpenDir(kCurrentDir, dir.path(), &d), 0) << dir.path();
    handles_.push_back(d);
  }
  void TearDown() override {
    for (int handle : handles_) fs().Close(handle);
  }

  FileSystem& fs() { return *fs_; }

  // The handle of name in the scratch directory, or -1 with the error in
  // *err (when given; a failure is a test failure otherwise).
  int Open(const std::string& name, const OpenMode& mode, int* err = nullptr) {
    int handle = -1;
    int result = fs().Open(d, name, mode, &handle);
    if (err) *err = result;
    else EXPECT_EQ(result, 0) << "open " << name;
    if (result != 0) return -1;
    handles_.push_back(handle);
    return handle;
  }
  int OpenDir(int in, const std::string& name) {
    int handle = -1;
    EXPECT_EQ(fs().OpenDir(in, name, &handle), 0) << "opendir " << name;
    if (handle >= 0) handles_.push_back(handle);
    return handle;
  }
  // Closes a handle of Open before the end of the test.
  int Close(int handle) {
    std::erase(handles_, handle);
    return fs().Close(handle);
  }
  // A new file with these bytes, made through the seam.
  void Make(const std::string& name, const std::string& bytes) {
    int f = Open(name, Create());
    size_t done = 0;
    EXPECT_EQ(fs().Write(f, bytes.data(), bytes.size(), &done), 0) << name;
    EXPECT_EQ(Close(f), 0) << name;
  }
  // The whole file, read through the seam.
  std::string Read(const std::string& name) {
    int f = Open(name, OpenMode{});
    if (f < 0) return "(cannot open)";
    std::string bytes;
    char buffer[7];  // small, so a read stops short of the end
    size_t done = 0;
    while (fs().ReadAt(f, buffer, sizeof buffer, bytes.size(), &done) == 0 && done > 0)
      bytes.append(buffer, done);
    Close(f);
    return bytes;
  }
  std::vector<std::string> Listing(int handle) {
    std::vector<std::string> names;
    EXPECT_EQ(fs().ListDir(handle, [&](const char* n) { names.push_back(n); }), 0);
    std::sort(names.begin(), names.end());
    return names;
  }
  FileInfo StatOf(const std::string& name) {
    FileInfo info;
    EXPECT_EQ(fs().Stat(d, name, false, &info), 0) << "stat " << name;
    return info;
  }

  static OpenMode Create() {
    OpenMode mode;
    mode.write = mode.create = mode.exclusive = true;
    return mode;
  }

  ScratchDir dir;
  int d = -1;  // the scratch directory

 private:
  std::vector<std::unique_ptr<FileSystem>> owned_;
  FileSystem* fs_ = nullptr;
  std::vector<int> handles_;
};

// The part of the contract that only the POSIX forms keep (a name is free
// the moment it is unlinked, a rename replaces a file that is open), run on
// those forms alone (file_system_test.cc).
class PosixFileSystemContract : public FileSystemContract {};

inline bool SameIdentity(const FileInfo& a, const FileInfo& b) {
  return a.device == b.device && a.inode == b.inode;
}

}  // namespace warden

#endif
