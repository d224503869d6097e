#include "files/atomic_replace.h"

#include <cerrno>

#include "files/files.h"
#include "files/owned_handle.h"
#include "files/replace_temps.h"

namespace warden {

bool ReplaceAtomically(FileSystem& fs, const HeldDir& dir, const std::string& spelling,
                       std::string_view bytes, uint32_t mode, ReplaceMode replace, int64_t now_ns,
                       FileFailure* failure) {
  // What earlier replaces that were killed left, out of the way first, so
  // that their space is free for this one.
  RemoveStaleReplaceTemps(fs, dir.handle.get(), spelling, now_ns);
  std::string temp;
  OwnedHandle file(fs);
  if (int err =
          fs.CreateTemp(dir.handle.get(), ReplaceTempPrefix(spelling), &temp, file.Receive())) {
    *failure = FileFailure{DosErrorOf(err), "create",
                           dir.host_path + ReplaceTempPrefix(spelling) + "XXXXXX", err};
    return true;
  }
  std::string temp_path = dir.host_path + temp;
  if (fs.SetMode(file.get(), mode) != 0) { /* the mode is a courtesy */
  }
  size_t done = 0;
  if (int err = fs.Write(file.get(), bytes.data(), bytes.size(), &done);
      err != 0 || done != bytes.size())
    *failure = FileFailure{kDosWriteError, "write", temp_path, err};
  else if (int sync_err = fs.Sync(file.get()))
    *failure = FileFailure{kDosWriteError, "write", temp_path, sync_err};
  // The close is checked: a file system may report a failed write only there.
  if (int err = file.Close(); err != 0 && failure->code == 0)
    *failure = FileFailure{kDosWriteError, "write", temp_path, err};
  bool placed = true;
  if (failure->code == 0 && replace == ReplaceMode::kAlways) {
    if (int err = fs.Rename(dir.handle.get(), temp, dir.handle.get(), spelling))
      *failure = FileFailure{DosErrorOf(err), "replace", dir.host_path + spelling, err};
  }
  if (failure->code == 0 && replace == ReplaceMode::kOnlyIfAbsent) {
    if (int err = fs.Link(dir.handle.get(), temp, dir.handle.get(), spelling)) {
      if (err == EEXIST) placed = false;
      else *failure = FileFailure{DosErrorOf(err), "create", dir.host_path + spelling, err};
    }
  }
  if (failure->code != 0 || replace == ReplaceMode::kOnlyIfAbsent)
    fs.Unlink(dir.handle.get(), temp);
  if (failure->code != 0 || !placed) return placed;
  // The rename itself is on disk once the directory is.
  fs.Sync(dir.handle.get());
  return true;
}

}  // namespace warden
