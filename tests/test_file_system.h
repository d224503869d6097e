// The host's file system for the tests of files/ and above.
#ifndef STATWARDEN_TESTS_TEST_FILE_SYSTEM_H_
#define STATWARDEN_TESTS_TEST_FILE_SYSTEM_H_

#include "files/file_system.h"

namespace warden {

// The host's file system as the programs open it, one for the whole test
// process; and whether its watches are on (off under
// STATWARDEN_NO_INOTIFY, which the suite is run with too).
FileSystem& TestFileSystem();
bool TestWatches();

}  // namespace warden

#endif
