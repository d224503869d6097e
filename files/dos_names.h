// DOS path names on a Linux file system. DOS ignores the case of names and
// takes "\" and "/" alike; Linux does neither.
//
// Each directory a program uses is resolved once (every component looked
// up ignoring case) and then held open: the names inside it are reached
// with the *at calls through that handle. The path is checked again for
// the same directory at most every kRecheckNs, or at once when a watch
// says the directory itself moved or went. What follows a directory found
// renamed, removed or replaced is the program's choice:
// - By default (the editor) it is resolved anew: a save goes to the
//   installation its path names at the time, as a sysop who restored or
//   moved it while the editor was open expects.
// - Held (Hold: the checker's runs and undos) it is never resolved again.
//   A directory whose path names another directory, a link to another or
//   nothing has been replaced under the run: the program stops (the
//   callback given to Hold), having made nothing in what the path names
//   now. Between two checks the run goes on in the directory it holds,
//   wherever that was moved. A directory first used below a held one (the
//   journals' undo/ in the installation) is opened from the held one's
//   handle, after a check of it, not by its path from the root.
//
// A name inside a directory: the exact spelling first, then the upper-case
// spelling (what DOS peers create), then the kept listing for any other
// spelling. Where there is one, an exact match wins, else the first entry
// in byte order of names. The listing is kept fresh by a watch of the
// directory (inotify) where the file system gives one and the directory
// is big or looked in often (kWatchFromSize and after). Elsewhere the kept
// listing answers only while the directory's modification time is the one
// it had before the listing was read and older than that read by more than
// the timestamp granularity (a change in the same tick leaves the time as
// it was). Otherwise the answer is made at once, never waited for: in a
// large directory, for a name of few letters, by trying each of its other
// spellings (a mail file's name has 7 letters: 126 tries, against reading
// tens of thousands of names); else by reading the listing again. Either is
// exact for every change finished before it. Every negative answer comes
// from the two exact tests and a listing trusted by those rules or read
// for it, or from trying every spelling, never from a stale listing.
//
// With a watch the listing is as fresh as a test: every change finished
// before the events are read is among them. A lookup there still makes
// the two exact tests (by the open or the exclusive create itself, so a
// create never rests on the listing alone) and takes every other spelling
// from the listing, brought up to date right then (WatchedSpelling); the
// create that follows a negative answer is made exclusive, so a file made
// meanwhile is opened, never doubled.
//
// The listing keeps names with both cases whole; all-lower-case and
// all-upper-case names as a 64-bit hash of the name each.
#ifndef STATWARDEN_FILES_DOS_NAMES_H_
#define STATWARDEN_FILES_DOS_NAMES_H_

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/dos_errors.h"
#include "files/file_system.h"
#include "files/owned_handle.h"
#include "host/clock.h"

namespace warden {

// ASCII-only case changes, as DOS folds names.
std::string FoldCase(std::string_view name);
std::string UpperName(std::string_view name);
// A DOS name as the host spells a path ("\\" and "/" both as separator),
// for the report of a failure.
std::string HostSpelling(std::string_view name, char separator);
// The same, in place.
void HostSpellingInPlace(std::string* name, char separator);

// DOS wildcards, both sides folded: "*" any run, "?" any one character,
// "*.*" every name.
bool WildcardMatch(std::string_view pattern, std::string_view name);

// A set of 64-bit keys, open addressing, 35% to 70% full: 11 to 23 bytes a
// key.
class KeySet {
 public:
  bool Has(uint64_t key) const;
  void Add(uint64_t key);
  void Remove(uint64_t key);
  void Clear();
  size_t size() const { return count_; }

 private:
  static uint64_t Slot(uint64_t key) { return key < 2 ? key + 2 : key; }
  void Grow();
  std::vector<uint64_t> slots_;  // 0 empty, 1 removed
  size_t count_ = 0;
  size_t used_ = 0;  // keys and removed marks
};

// One held directory.
struct HeldDir {
  std::string key;        // the DOS directory as the program names it
  std::string host_path;  // the spelling on disk, for the identity check
  OwnedHandle handle;
  uint64_t device = 0, inode = 0;
  int64_t checked_ns = 0;  // the last identity check
  bool moved = false;      // a watch saw it move or go
  bool replaced = false;   // held, and its path found to name another or nothing
  bool gone = false;       // replaced by nothing (or a path that cannot be looked at)
  int watch = -1;
  bool watch_tried = false;
  // The parent's watch tells of this directory's own name going or coming.
  // The parent is held until the directory is watched.
  int parent_watch = -1;
  OwnedHandle parent;
  int rereads = 0;                // listings read without a watch
  uint64_t size_when_opened = 0;  // the directory's own size, as stat gives it
  std::string folded_name;        // its name in the parent, folded

  // The listing.
  bool listed = false;
  int64_t listed_at_ns = 0;                               // when the read began
  int64_t listed_mtime_ns = 0;                            // the directory's time just before it
  KeySet lower;                                           // hashes of all-lower-case names
  KeySet upper;                                           // hashes of all-upper-case names
  std::map<std::string, std::vector<std::string>> mixed;  // folded -> spellings, sorted
  long entries = 0;                                       // names in the last listing
  // Without a watch: the directory's time and its granularity at the last
  // look.
  int64_t mtime_now_ns = 0;
  int64_t step_ns = 0;
};

class DosNames {
 public:
  static constexpr int64_t kRecheckNs = 100000000;  // 0.1 s

  DosNames(FileSystem& fs, Clock& clock) : fs_(fs), clock_(clock) {}
  ~DosNames();
  DosNames(const DosNames&) = delete;
  DosNames& operator=(const DosNames&) = delete;

  // Holds every directory from now on, those opened already too: one
  // found replaced is given to replaced (gone: its path names nothing, or
  // cannot be looked at), which is to stop the program. Should it return,
  // every lookup in that directory fails with kDosPathNotFound.
  using Replaced = std::function<void(const HeldDir& dir, bool gone)>;
  void Hold(Replaced replaced) { replaced_ = std::move(replaced); }
  bool holds() const { return static_cast<bool>(replaced_); }
  // Checks the path of every directory held now, whatever the time since
  // the last check: for the end of a run, so that a directory replaced
  // within the last kRecheckNs is reported all the same.
  void CheckHeld();

  // The held directory of a DOS name and its last component (as given,
  // "\" taken as "/"). Returns 0 or a DOS error: kDosPathNotFound when a
  // directory of the path is missing or the name carries a drive letter.
  int Split(std::string_view dos_name, HeldDir** dir, std::string* base);

  // A spelling of base that the listing holds other than base itself and
  // its upper case, or "" when it holds none (or the directory cannot be
  // listed); the listing is made fresh first. Returns 0.
  int OtherSpelling(HeldDir& dir, const std::string& base, std::string* spelling);

  // Tries the spellings of base in dir by the rule above: attempt is given
  // the exact spelling, then the upper-case one, then one the listing
  // holds, until one gives other than ENOENT; a directory that went from
  // under its path is resolved again and tried once more (held, it is
  // checked instead: its answer stands while it is still at its path).
  // Returns what the last attempt gave (ENOENT when no spelling is there,
  // ENOTDIR when the directory is gone), *spelling the spelling it was
  // given (base when none was found).
  int TrySpellings(HeldDir& dir, const std::string& base, std::string* spelling,
                   const std::function<int(const std::string&)>& attempt);

  // Whether the directory's names are kept by a watch.
  bool Watched(HeldDir& dir);
  // For a watched directory: brings the listing up to date and gives the
  // spelling of base it holds by the lookup's order (the exact one, the
  // upper-case one, else the first in byte order), "" when none. False
  // when there is no watch, the directory moved or its listing cannot be
  // read: the caller then tests the spellings (TrySpellings).
  bool WatchedSpelling(HeldDir& dir, const std::string& base, std::string* spelling);
  // Whether the watched listing, as the events read so far left it, holds
  // no spelling of base. It reads no events, so it may be behind: it only
  // orders the tests of an open, and every answer it leads to is tested.
  bool ListedNowhere(HeldDir& dir, const std::string& base);

  // The spelling on disk of base in dir and what it is, by the rule above:
  // 0 when found, ENOENT when no spelling is there, else the host error
  // that hid it. *spelling is base when nothing is found.
  int Find(HeldDir& dir, const std::string& base, std::string* spelling, FileInfo* info);

  // The names of the directory matching a DOS pattern, in byte order.
  std::vector<std::string> Match(HeldDir& dir, std::string_view pattern);

  // Resolves the directory's path again, in place; 0 or a DOS error.
  int Reopen(HeldDir& dir);

  // Why a directory that is not kept by a watch is not, once: "" while
  // every directory is, or watches were turned off on purpose
  // (STATWARDEN_NO_INOTIFY). Cleared when read.
  std::string TakeNotice() { return std::exchange(notice_, std::string()); }

  // Reading a name of the listing costs about as much as this many tries
  // of one spelling: what decides between the two.
  static constexpr long kEntriesPerProbe = 16;
  // A directory is watched once reading it again costs more than a watch:
  // when it holds many names, or has been read again many times. A run
  // that looks up only a few names (the walk of a player file without a
  // warning) takes no watch, whose teardown at exit costs 0.5-15 ms (the
  // kernel waits for a grace period), more than the walk of 20,000 players.
  // A directory bigger than one block (about a hundred names on ext4) is
  // watched at its first lookup.
  static constexpr long kWatchFromEntries = 64;
  static constexpr uint64_t kWatchFromSize = 4096;
  static constexpr int kWatchAfterRereads = 16;

 private:
  int Open(const std::string& key, HeldDir* dir);
  // 0 when the path still names dir (looked at when a check is due, or
  // at once with now); else, not held, the path resolved again in place
  // (0 or a DOS error), or, held, the callback and kDosPathNotFound.
  int Check(HeldDir& dir, bool now);
  // The held directory nearest above key that a new one is opened from.
  HeldDir* HeldAbove(const std::string& key);
  void TryWatch(HeldDir& dir);
  bool Trusted(HeldDir& dir);
  int Reread(HeldDir& dir);
  static long ProbeCost(const std::string& base);
  int ProbeSpellings(HeldDir& dir, const std::string& base, std::string* spelling);
  int ReadListing(HeldDir& dir);
  void ApplyEvents();
  // Its work on the events read (err: the read's failure, if it failed).
  void ApplyEvents(const std::vector<std::pair<int, DirEvent>>& events, int err);
  // A name the kept listing gains (added) or loses.
  void NoteListingChange(HeldDir& dir, const std::string& name, bool added);

  FileSystem& fs_;
  Clock& clock_;  // when a listing was read, when a path was last checked
  std::map<std::string, std::unique_ptr<HeldDir>> dirs_;
  // Split's path and directory key, kept from call to call: a lookup in a
  // directory already held allocates nothing.
  std::string split_name_, split_key_;
  std::vector<std::pair<int, DirEvent>> events_;  // ApplyEvents' storage
  std::string notice_;
  Replaced replaced_;  // set: directories are held
};

}  // namespace warden

#endif
