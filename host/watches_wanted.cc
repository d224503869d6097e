/*
 * Reads the environment anew on each call.
 */
#include "host/watches_wanted.h"

#include <cstdlib>
#include <cstring>

namespace warden {

bool WatchesWanted() {
  const char* off = getenv("STATWARDEN_NO_INOTIFY");
  // Even "00" or "no" turns watching off.
  return !(off && *off && strcmp(off, "0") != 0);
}

}  // namespace warden
