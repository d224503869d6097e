/*
 * Builds the POSIX file system on first call, fixing its watch setting then.
 */
#include "tests/test_file_system.h"

#include "host/watches_wanted.h"

namespace warden {

FileSystem& TestFileSystem() {
  static PosixFileSystem host(WatchesWanted());
  return host;
}

bool TestWatches() { return WatchesWanted(); }

}  // namespace warden
