// Lock files, as DOS programs share a file: an empty file beside it whose
// name ends in X, made by the first and deleted when it is done.
//
// A lock is tested and made by one exclusive create, its name in upper
// case when new, never through a symlink and never over a file that is
// there. It is deleted only while it is still the file this program made
// (the same inode, and the same change time, since a file system hands a
// freed inode to the next new file): after a stale takeover another
// program's lock of the same name is left alone.
//
// Beside the file, our own programs hold an OS lock on it (FileSystem::
// TryLock, exclusive), taken right after the create on the descriptor the
// create opened and held open till the file is deleted: the system drops
// it when the program ends, however it ends, so a lock file that a live
// program of ours holds can be told from one left behind, or one of the
// game's (the game and DOS programs take no OS lock). In a watched
// directory its identity at the delete is one look at that descriptor.
#ifndef STATWARDEN_FILES_LOCK_FILE_H_
#define STATWARDEN_FILES_LOCK_FILE_H_

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "files/dos_names.h"
#include "files/file_failure.h"
#include "files/file_system.h"
#include "files/owned_handle.h"
#include "host/clock.h"

namespace warden {

class LockFiles {
 public:
  // The clock paces the OS lock's few tries after the create.
  LockFiles(FileSystem& fs, DosNames& names, Clock& clock)
      : fs_(fs), names_(names), clock_(clock) {}
  // The locks it made are held once: a copy would remove them twice.
  LockFiles(const LockFiles&) = delete;
  LockFiles& operator=(const LockFiles&) = delete;

  // True when this call made the lock; false when a file of that name is
  // there, or after a failure, which *failure then tells.
  bool Create(std::string_view name, FileFailure* failure);
  // Whether a lock that Create made is now shared with another program:
  // its file was written or truncated since (a DOS program under DOSBox
  // "made" it over ours), deleted, or replaced. Such a lock is no longer
  // held: it is forgotten, never deleted by us, and must be taken again.
  // False for a lock not made here.
  bool Shared(std::string_view name);
  // Deletes a lock that Create made, while it is still that file; a
  // failure of the delete goes to *failure.
  void Remove(std::string_view name, FileFailure* failure);
  // Deletes, each the same way, every lock made and still held.
  void RemoveHeld(FileFailure* failure);

  // What is at a lock's name, for a program that waits for it: whether a
  // file of any spelling is there, whether a program of ours holds its OS
  // lock (and its pid, 0 when the host cannot tell), and the file's
  // identity, so that a waiter can tell a file that came meanwhile from
  // the one it waited for. Looking takes a shared OS lock for a moment;
  // a failure to look leaves the file as one that nobody of ours holds.
  struct Look {
    bool there = false;
    bool ours = false;
    long holder = 0;
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t changed_ns = 0;
    bool SameFile(const Look& other) const {
      return there && other.there && device == other.device && inode == other.inode &&
             changed_ns == other.changed_ns;
    }
  };
  Look LookAt(std::string_view name);

 private:
  struct Made {
    HeldDir* dir = nullptr;  // held for the life of the DosNames
    std::string spelling;
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t changed_ns = 0;
    int64_t modified_ns = 0;
    bool known = false;
    bool watched = false;  // its identity at the delete is the descriptor's
    OwnedHandle handle;    // held open till removed: it holds the OS lock
  };
  void RemoveIn(HeldDir& dir, const std::string& key, FileFailure* failure);
  // The key of a lock in made_, in key_ (kept from call to call).
  const std::string& KeyOf(const HeldDir& dir, const std::string& base);
  // made under key, in made_.
  void Keep(const std::string& key, Made made);
  // The entry at it gone from made_, its node kept in spares_.
  void Forget(std::map<std::string, Made>::iterator it);

  FileSystem& fs_;
  DosNames& names_;
  Clock& clock_;
  // By directory and folded name.
  std::map<std::string, Made> made_;
  using Node = std::map<std::string, Made>::node_type;
  std::vector<Node> spares_;  // nodes of removed locks, used again
  std::string key_;
};

}  // namespace warden

#endif
