// The DOS error numbers of the run time, the one list of them. A failed
// file operation leaves one as the pending code (files.h), a run-time
// error reports it ("Runtime error 002 at 0000:0000.") and ends the
// program with it as the exit code, and the failure lines end with it
// ("(error 2)"). The game's own programs give the same numbers for the
// same failures, so they are part of what the sysop sees and scripts test.
#ifndef STATWARDEN_FILES_DOS_ERRORS_H_
#define STATWARDEN_FILES_DOS_ERRORS_H_

namespace warden {

// Errors of the DOS calls themselves.
constexpr int kDosFileNotFound = 2;
constexpr int kDosPathNotFound = 3;
constexpr int kDosTooManyFiles = 4;  // no file handle left
constexpr int kDosAccessDenied = 5;

// Errors of the run time's file I/O.
constexpr int kDosReadError = 100;   // also: a file ends within a record
constexpr int kDosWriteError = 101;  // also: the disk is full
constexpr int kDosFileNotOpen = 103;

// Critical errors, as the run time numbers them.
constexpr int kDosWriteProtected = 150;
constexpr int kDosHardwareFailure = 162;  // any host error with no closer number

}  // namespace warden

#endif
