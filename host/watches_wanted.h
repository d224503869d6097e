// Whether the file layer may watch directories for changes: not when
// STATWARDEN_NO_INOTIFY is set to anything but "" or "0", so that the
// lookup by timestamps alone (as on a network share) can be run end to end.
#ifndef STATWARDEN_HOST_WATCHES_WANTED_H_
#define STATWARDEN_HOST_WATCHES_WANTED_H_

namespace warden {

bool WatchesWanted();

}  // namespace warden

#endif
