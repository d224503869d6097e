// DOS file services on the host: text files with the DOS rules, files of
// fixed-size records, presence tests, lock-file creation and the one
// pending I/O error code of the run time.
//
// Error model. A failing operation sets the pending code to its DOS error
// number (dos_errors.h). Operations are error-tested unless an
// IoChecksOff is alive: right after a tested operation a pending code ends
// the program with a run-time error. Untested callers read the code with
// IoResult(), which clears it. While a code is pending, reads and writes of
// text files (and of the console) do nothing; other operations go ahead.
//
// Cost. Every host call goes through a FileSystem (file_system.h), by a
// handle of the file's directory, resolved once (dos_names.h). An operation
// makes only the calls it needs: an open is tried by the exact spelling
// and then the upper-case one, and in a watched directory every other
// spelling comes from the listing the watch keeps, brought up to date
// right then; a file that no
// spelling names is created exclusive, so that a new one needs no look at
// what it is; a lock is tested and made by one exclusive create, and in a
// watched directory held open till it is removed, so that its identity is
// one look then; a text file is read in 64 KB reads and its end known from a
// short one, and one read for every warning is kept (OpenTextKept); a file
// of records is read ahead in blocks of whole records, and a record that is
// to be written back is read again by itself first (ReadRecordFresh).
#ifndef STATWARDEN_FILES_FILES_H_
#define STATWARDEN_FILES_FILES_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "files/atomic_replace.h"
#include "files/dos_errors.h"
#include "files/dos_names.h"
#include "files/file_failure.h"
#include "files/file_system.h"
#include "files/lock_file.h"
#include "files/owned_handle.h"
#include "host/clock.h"

namespace warden {

constexpr uint8_t kCtrlZ = 26;

// The read-ahead of a file of records: as many whole records as 64 KB
// holds (at least one).
constexpr size_t kReadAheadBytes = 65536;

// Whether a symbolic link in a file's place is followed when the file is
// opened for reading. The installation's own files (STATWRD.DAT,
// WARNMSG.DAT) are read only as regular files reached without one: anyone
// who may write that directory could otherwise point another user's run,
// or root's, at a file only that user can read, and its lines would go
// into the mail. (On Windows a reparse point is refused the same way.)
enum class Links { kFollow, kRefuse };

// An open file: a text file or a file of records. It owns its descriptor:
// moved, never copied, and closed when it goes (a run that stops halfway
// leaves nothing open); Files::Close is the checked close. Files reads and
// writes its fields.
struct DosFile {
  OwnedHandle handle;  // none for a text read from the kept copy
  int record_size = 0;
  long position = 0;  // the record the next read or write uses
  // Text reading.
  std::string buffer;
  size_t buffer_pos = 0;
  bool at_end = false;      // end of data or a Ctrl-Z reached
  bool short_read = false;  // the last read stopped at the end of the file
  uint64_t read_at = 0;     // where the next read of text starts
  // Records read ahead: a block of whole records, one read for many.
  std::string block;
  long block_first = 0;
  long block_records = 0;
  int block_error = 0;  // the errno of the read that filled the block
  std::string path;     // the name it was opened by, for the report of a failure
  bool kept = false;    // a text read from the copy Files keeps (OpenTextKept): no descriptor
  bool is_open() const { return handle.is_open() || kept; }
  // The record after the last one read so far (the read-ahead's end).
  long read_ahead_end() const { return block_first + block_records; }
  // The records read ahead, as read (a write of ours is written into them
  // too), from record read_ahead_first() to read_ahead_end().
  long read_ahead_first() const { return block_first; }
  const uint8_t* read_ahead() const { return reinterpret_cast<const uint8_t*>(block.data()); }
};

// Who may write a file the programs make. kUmask: as the umask gives it:
// the files of the game's and the log's directories, which the game must
// append to. kOwner: no group or other write bit whatever the umask: the
// installation's own files, which the other users of a shared
// installation replace by rename (the directory's write right is all that
// takes) and never write in place, so that nobody else can write into one.
enum class Writers { kUmask, kOwner };

class Files {
 public:
  // On the host's file system or another form of the seam (tests, fault
  // plans); the clock is the program's, which the caches compare with the
  // files' times.
  Files(FileSystem& fs, Clock& clock) : fs_(fs), clock_(clock), names_(fs, clock) {}
  Files(const Files&) = delete;
  Files& operator=(const Files&) = delete;

  // Holds every directory from now on (DosNames::Hold), for a checker's
  // run and an undo: one found replaced, renamed away or removed stops the
  // program with a run-time error 3 whatever the error checks, its report
  // naming the directory. HoldDirectoryOf opens the directory of name now
  // (nothing when it cannot be: the first operation there reports it);
  // CheckHeldDirectories looks at every held one's path at once.
  void HoldDirectories();
  void HoldDirectoryOf(std::string_view name);
  void CheckHeldDirectories() { names_.CheckHeld(); }

  // The pending code, read and cleared.
  int IoResult();
  // Why the names of a directory are looked up without a watch, for one
  // line on standard error; "" when there is nothing to tell. Cleared.
  std::string TakeNotice() { return names_.TakeNotice(); }
  int pending() const { return pending_; }
  // Ends the program with a run-time error when a code is pending and
  // checks are on.
  void RunErrorIfPending();
  bool checks_on() const { return checks_off_ == 0; }

  // What the latest failure was (file_failure.h). Kept after the code is
  // read, so that a caller that reads the code and then stops with it
  // still has it.
  using Failure = FileFailure;
  const Failure& last_failure() const { return failure_; }
  // Puts back a failure saved before untested work whose own failures must
  // not replace it in the report of the run-time error that stops the run.
  void RestoreFailure(const Failure& failure) { failure_ = failure; }

  // Text files. A read line ends at CR LF, a lone CR or a lone LF;
  // ReadLine gives at most 255 characters of it and skips the rest;
  // EndOfText is true at the end of data or at a Ctrl-Z.
  void OpenText(DosFile& f, std::string_view name,  // for reading
                Links links = Links::kFollow);
  // For appending, creating the file if it is not there. An existing file
  // is first cut at the first Ctrl-Z among its last 128 bytes.
  void AppendText(DosFile& f, std::string_view name);
  // As OpenText with Links::kRefuse, from a copy kept in memory while the
  // name still leads to the file it was read from: the same file (device
  // and inode), size and change time, its change time older than the read
  // by more than the timestamp granularity (a change in the same tick
  // leaves the time as it was, so such a copy is never reused). One look
  // at the name instead of an open, a look at the file, a read and a close.
  // A file of more than one read (64 KB) is read each time. For the
  // warning template, read under its lock for every warning.
  void OpenTextKept(DosFile& f, std::string_view name);
  std::string ReadLine(DosFile& f);
  bool EndOfText(DosFile& f);
  // One line and its CR LF, in one write so that a crash leaves whole lines.
  void WriteLine(DosFile& f, std::string_view line);

  // Files of records.
  // Opened for writing, a symlink in its place is never followed.
  void OpenRecords(DosFile& f, std::string_view name, int record_size, bool writable,
                   Links links = Links::kFollow);
  long RecordCount(DosFile& f);  // whole records in the file
  void Seek(DosFile& f, long record);
  void ReadRecord(DosFile& f, uint8_t* record);
  // Reads the record at the position from the file itself, in one read,
  // never from the read-ahead: a copy that another program's write since
  // the block was read cannot be older than. A record that the file no
  // longer holds whole (another program shortened it) is a read error 100.
  // The block takes the fresh copy too. The position is left on the record,
  // so that a write that follows goes back to it.
  void ReadRecordFresh(DosFile& f, uint8_t* record);
  void WriteRecord(DosFile& f, const uint8_t* record);

  void Close(DosFile& f);
  // What the system knows of an open file: its identity (device, inode),
  // size and times.
  FileInfo Identity(DosFile& f);

  // Files of bytes that are only ever appended to and read whole (the undo
  // journals). CreateNew makes the file, never over one that is there
  // (any spelling, a symlink included): false, with nothing pending, when
  // the name is taken. It is made with no group or other write bit
  // (Writers::kOwner), whatever the umask. AppendDurably writes the bytes
  // at the end in one write and returns once they are on the disk (the
  // data flushed), so a crash right after it still finds them. ReadWhole
  // gives every byte of a regular file reached without a symlink, no text
  // rules, or its first `limit` bytes; *info (when given) is what the
  // system says of the file it read, from the same open.
  bool CreateNew(DosFile& f, std::string_view name);
  void AppendDurably(DosFile& f, std::string_view bytes);
  std::string ReadWhole(std::string_view name, FileInfo* info = nullptr,
                        size_t limit = std::string::npos);
  // Makes a directory, with the permission bits of its parent, and the
  // sticky bit too when asked (nobody but a file's owner may then rename or
  // remove it); one that is there already is no failure, and is given the
  // sticky bit when asked and this process may. Its parent is flushed, so
  // the new name survives a crash.
  void MakeDirectory(std::string_view name, bool sticky = false);
  // The names in the directory of pattern that match its last component
  // ("*" and "?", ignoring case), in byte order.
  std::vector<std::string> Matching(std::string_view pattern);

  // What a directory search finds by this name, in one look: nothing, a
  // directory ("GAME\\" is its directory), or a file (anything else). For
  // a caller that would ask both of the questions below.
  enum class Found { kNothing, kFile, kDirectory };
  // *info (when given) is what the system says of what it found.
  Found Look(std::string_view name, FileInfo* info = nullptr);
  // True when a file (not a directory) of exactly this name is there.
  bool FilePresent(std::string_view name) { return Look(name) == Found::kFile; }
  // True when a directory search finds anything by this name; "*" and "?"
  // in the last component match, ignoring case.
  bool FileExists(std::string_view name);
  // Deletes a file that FilePresent finds; untested, like DOS's.
  void DeleteIfPresent(std::string_view name);
  // Gives the file name (any spelling) the name new_base in the same
  // directory, relative to its handle, in one step, replacing what has
  // new_base there (in any spelling: no second file beside it) and never
  // following a symlink in either place; the directory is flushed, so the
  // new name survives a crash. An open descriptor of the file goes on
  // writing it under its new name. False, nothing pending, when no file
  // has the name; a failure sets the pending code. Tested.
  bool Rename(std::string_view name, std::string_view new_base);

  // Lock files (lock_file.h). Creates an empty lock file, its name in
  // upper case when new, never through a symlink and never over a file
  // that is there. True when this call made it; false when a file of that
  // name is there, or after a failure, whose code is then pending
  // (untested, like DOS's).
  bool CreateLock(std::string_view name);

  // Whether a lock file that CreateLock made was since written, truncated,
  // deleted or replaced by another program (LockFiles::Shared): then it is
  // no longer held, and is forgotten without being deleted.
  bool LockShared(std::string_view name) { return locks_.Shared(name); }

  // Deletes a lock file that CreateLock made, while it is still that file
  // (its inode): after a stale takeover another program's lock of the same
  // name is left alone. Untested, like every delete of a lock.
  void RemoveLock(std::string_view name);
  // Deletes every lock file this program made and still holds, each with
  // the same check: at a stop, so that neither the game nor the next run
  // has to wait for a lock nobody holds.
  void RemoveHeldLocks();
  // What is at a lock's name (LockFiles::Look): there, held by a program
  // of ours (its OS lock) and by whom, and which file it is. Untested;
  // nothing is left pending.
  LockFiles::Look LookAtLock(std::string_view name) { return locks_.LookAt(name); }

  // An OS lock on a file that no DOS program uses and that holds nothing
  // (the installation's run lock), for our own programs alone. The file is
  // made when missing with the mode 0644 whatever the umask (no one else
  // may write it; every member of the installation's group may read it),
  // reached by its exact name, never through a symlink and never a FIFO's
  // blocking open; it is opened for reading only, so that anyone who may
  // read it can lock it whoever made it. kTaken with *held owning the lock
  // (closing it lets go); kHeld when another open holds it, *holder its
  // pid (0 when the host cannot tell); kNoLock when the host gives no such
  // lock there (a file system without locks: *reason says why); kFailed
  // with the failure pending (untested).
  enum class OwnLock { kTaken, kHeld, kNoLock, kFailed };
  OwnLock TakeOwnLock(std::string_view name, OwnedHandle* held, long* holder, std::string* reason);

  // The host path of a DOS name as it is found on disk: the directory's
  // spelling on disk and the file's (any letter case), "/" between the
  // parts; the name as given where nothing is found (the path a create
  // would make). For messages.
  std::string HostName(std::string_view name);

  // What a write of a run would meet, tested without writing anything (a
  // dry run's forecast): kNewNames the directory of name, where names are
  // made (lock files, a new file, a replace by rename); kAppend the file,
  // appended to, or made in its directory when it is not there; kInPlace
  // the file, which must be there, written in place.
  enum class WriteUse { kNewNames, kAppend, kInPlace };
  struct WriteForecast {
    int code = 0;        // 0: it would work; else the DOS error number
    std::string path;    // what would fail, as found on disk
    std::string reason;  // why, as a Linux message says it
    int err = 0;         // the errno behind it, 0 for none
    // Room for what the run adds: the file's size now (0 when it is not
    // there), the bytes that may still be written on the file system of
    // its directory, and which file system that is.
    uint64_t size = 0;
    uint64_t free_bytes = UINT64_MAX;
    uint64_t device = 0;
  };
  WriteForecast ForecastWrite(std::string_view name, WriteUse use);
  // Whether this process could delete the file name (a stale lock it would
  // take over), tested without deleting: 0, or the errno the delete would
  // meet. In a sticky directory only the file's owner, the directory's
  // owner or root may delete a name (EPERM for anyone else), as in /tmp.
  int ForecastRemove(std::string_view name);
  // The largest size a file may grow to by this process's writes
  // (ulimit -f); UINT64_MAX for none. A write past it fails (EFBIG).
  uint64_t FileSizeLimit() { return fs_.FileSizeLimit(); }

  // Replaces a file whole by rename (atomic_replace.h): a new file in the same directory,
  // written, flushed and renamed over the old one. A symlink in the file's
  // place is replaced, not followed. A failure sets the pending code and
  // leaves the old file untouched; while a code is pending (an untested
  // failure before, such as its lock's) it does nothing, as every
  // operation, and that code is its failure. Tested like the others: read
  // the code through Untested.
  // With kOnlyIfAbsent the new file takes the name only if nothing has it
  // (a link instead of a rename), and false says it had one. Temporary
  // files of earlier replaces of the same name that were killed before
  // their rename, older than a minute, are removed first.
  // The new file keeps the old one's permission bits (a new name takes the
  // umask's), less group and other write with Writers::kOwner.
  using ReplaceMode = warden::ReplaceMode;
  bool ReplaceFile(std::string_view name, std::string_view bytes,
                   ReplaceMode mode = ReplaceMode::kAlways, Writers writers = Writers::kUmask);

 private:
  friend class IoChecksOff;
  // Every failure is recorded here: the pending code and its report.
  void Fail(const Failure& failure);
  void Fail(int code, const char* operation, std::string_view path, int err = 0) {
    Fail(Failure{code, operation, std::string(path), err});
  }
  // Opens base in dir by the lookup rule: an existing file of any spelling,
  // else (with mode.create) a new one of the spelling given; *spelling is
  // the spelling it opened or tried last.
  // *made is true when this open created the file (it is then empty).
  int OpenIn(HeldDir& dir, const std::string& base, const OpenMode& mode, OwnedHandle& file,
             std::string* spelling, bool* made);
  // Opens a regular file for f; sets the pending code when it fails.
  void Open(DosFile& f, std::string_view name, const OpenMode& mode, FileInfo* info);
  void Fill(DosFile& f);
  // ReplaceFile's work: false when the name was taken; a failure in *failure.
  bool Replace(std::string_view name, std::string_view bytes, ReplaceMode mode, Writers writers,
               Failure* failure);

  FileSystem& fs_;
  Clock& clock_;
  DosNames names_;
  LockFiles locks_{fs_, names_, clock_};
  // The text OpenTextKept keeps, and what the file was when it was read.
  struct KeptText {
    std::string name;
    std::string bytes;
    FileInfo info;
    bool valid = false;
  } kept_;
  std::string line_out_;  // WriteLine's line and its line end
  int pending_ = 0;
  int checks_off_ = 0;
  Failure failure_;
};

// Error checks off for its lifetime, as {$I-} around untested operations.
class IoChecksOff {
 public:
  explicit IoChecksOff(Files& files) : files_(files) { ++files_.checks_off_; }
  ~IoChecksOff() { --files_.checks_off_; }
  IoChecksOff(const IoChecksOff&) = delete;
  IoChecksOff& operator=(const IoChecksOff&) = delete;

 private:
  Files& files_;
};

// Runs operations with error checks off and gives the code they left,
// cleared: the untested operation of the run time and its IoResult.
template <typename Body>
int Untested(Files& files, Body body) {
  {
    IoChecksOff unchecked(files);
    body();
  }
  return files.IoResult();
}

// The DOS error number of an errno from opening or naming a file.
int DosErrorOf(int err);

// What failed, in Linux form: "cannot create /srv/bbs/logs/STATWRD.LOG: No
// such file or directory (error 3)", for standard error: what is not
// printable there is shown as "?" (ShownOnTerminal); a permission failure in a group's directory
// ends with the group to join (JoinGroupHint).
std::string FailureText(const Files::Failure& failure);
// What to do about a permission failure: for a file that is there, what
// right it lacks, whose it is and what gives the right (RightsHint); else
// the group to join (JoinGroupHint). Empty when there is nothing to say.
std::string AccessHint(const Files::Failure& failure);
// The standard-error line of a failure: the program's name, ": ", the
// text and a line end.
std::string FailureLine(std::string_view program, const Files::Failure& failure);

}  // namespace warden

#endif
