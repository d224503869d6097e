/*
 * The factory's file system is made on first call and owned until process exit.
 */
#include "tests/test_file_system.h"

#include <memory>

#include "host/watches_wanted.h"

namespace warden {

FileSystem& TestFileSystem() {
  static std::unique_ptr<FileSystem> host = NewWindowsFileSystem();
  return *host;
}

bool TestWatches() { return WatchesWanted(); }

}  // namespace warden
