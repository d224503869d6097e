// Descriptors 0, 1 and 2 at start. A job started with one of them closed
// (`statwrd >&-`, some schedulers and daemons) would hand that number to
// the first file the program opens, and the console text would then be
// written into PLAYER.DAT or the log.
#ifndef STATWARDEN_HOST_STANDARD_FDS_H_
#define STATWARDEN_HOST_STANDARD_FDS_H_

namespace warden {

// Opens the null device onto each of descriptors 0-2 that is closed; call
// it first thing in main, before any file is opened. False when one could
// not be made open: the program must then not go on. On Windows the same
// for the standard handles, and the three descriptors are put in binary
// mode (the bytes written are the bytes sent: no LF to CR LF on the way).
bool OpenStandardDescriptors();

// The null device's name, for the message when it cannot be opened:
// "/dev/null", on Windows "NUL".
extern const char kNullDevice[];

}  // namespace warden

#endif
