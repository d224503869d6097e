// Every exit code of statwrd and ward-cfg, by name. A run-time error ends
// with its DOS error number instead (101 a write error, 5 access denied,
// ...: the list is the file layer's), as the DOS programs did.
#ifndef STATWARDEN_HOST_EXIT_CODES_H_
#define STATWARDEN_HOST_EXIT_CODES_H_

namespace warden {

// An end by a signal gives what a shell shows for a process the signal
// killed: 128 + the signal's number.
constexpr int kExitSignalBase = 128;
constexpr int ExitForSignal(int signal_number) { return kExitSignalBase + signal_number; }

// The numbers of the signals an exit code names, fixed here because
// Windows has none of them: its console's close event ends a run as
// SIGHUP does, its log-off and shut-down as SIGTERM.
constexpr int kHangUpSignal = 1;
constexpr int kBrokenPipeSignal = 13;
constexpr int kTerminateSignal = 15;

enum ExitCode {
  kExitOk = 0,
  kExitFailure = 1,  // after every failure message of the programs
  // An argument that is no option of the program, refused before any file
  // is read.
  kExitRefusedArgument = 2,
  // Standard output was a pipe whose reader went away: what a Unix filter
  // killed by SIGPIPE gives.
  kExitBrokenPipe = ExitForSignal(kBrokenPipeSignal),
  kExitBreak = 255,  // Ctrl-C, which plays Ctrl-Break
  // The run-time errors of a program that failed in itself rather than in
  // a file: memory ran out (the DOS run time's heap overflow), or anything
  // else it did not expect.
  kRunErrorHeapOverflow = 203,
  kRunErrorUnexpected = 217,
};

}  // namespace warden

#endif
