// The replace of a file whole, so that a crash at any moment leaves either
// the old file or the new one under its name, never a part of either: a
// new file beside it, written, flushed to the disk, renamed over the old
// one (or, only if nothing has the name, linked to it), and the directory
// flushed so that the rename is on the disk too.
#ifndef STATWARDEN_FILES_ATOMIC_REPLACE_H_
#define STATWARDEN_FILES_ATOMIC_REPLACE_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "files/dos_names.h"
#include "files/file_failure.h"
#include "files/file_system.h"

namespace warden {

// kOnlyIfAbsent: the new file takes the name only if nothing has it.
enum class ReplaceMode { kAlways, kOnlyIfAbsent };

// Replaces spelling in dir by bytes, the new file with the permission bits
// mode. Temporary files of earlier replaces of the same name that were
// killed before their rename, older than a minute at now_ns, are removed
// first. False when kOnlyIfAbsent found the name taken (nothing changed);
// a failure leaves the old file untouched and says what failed in
// *failure.
bool ReplaceAtomically(FileSystem& fs, const HeldDir& dir, const std::string& spelling,
                       std::string_view bytes, uint32_t mode, ReplaceMode replace, int64_t now_ns,
                       FileFailure* failure);

}  // namespace warden

#endif
