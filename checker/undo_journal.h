// The undo journal: what a run wrote into the player file, kept so that
// the run can be taken back (statwrd --undo). One file per run that writes,
// undo/STATWRD-YYYYMMDD-HHMMSS.UND in the installation directory, named by
// the run's start ("-2", "-3" ... added when two runs start in one
// second). It is begun at the first read-ahead block that holds a record
// to correct; a run that then writes nothing (it stops first, or the game
// changed those records meanwhile) removes it again, so the journals kept
// are those of the last 14 runs that changed something (and of runs
// killed, which cannot remove theirs). A run that ends having written
// removes the older ones.
//
// Format. Little-endian integers; every part ends with a CRC-32 (the
// polynomial of zip and PNG) of its bytes before it.
//
// Head, once, written and flushed when the file is made:
//   offset width
//        0    8  "STWUNDO1"
//        8    2  year of the run's start
//       10    1  month, then day (11), hour (12), minute (13), second (14)
//       15    2  R, the record size (236)
//       17    8  the player file's device  } its identity when the
//       25    8  the player file's inode   } journal was begun
//       33    8  the player file's size then
//       41    2  g, then g bytes: GameDir as the settings held it
//     43+g    2  h, then h bytes: the player file's path as it was opened
//  45+g+h    4  CRC-32
//
// Entry, one per record the run is to correct:
//        0    8  the record's byte offset in the player file
//        8    1  k, how many times the run writes the record (1 to 7: once
//                for each statistic lowered)
//        9    R  the record as the run read it, the bytes before the writes
//      9+R  k*R  each record image the run writes there, in order
// 9+(k+1)R    4  CRC-32
//
// Withdrawal, of an entry whose record the run did not write after all:
//        0    8  the record's byte offset
//        8    1  0
//        9    4  CRC-32
//
// When the walk comes to a new read-ahead block, the entries of the
// block's records that the checks will lower, made from the block's
// copies, are appended together and flushed (fdatasync) once, before any
// of those records is written. Each record is read again by itself right
// before it is checked for good. When that copy is still the entry's
// "before", the entry stands. When the game wrote the record since, and it
// is still to be lowered, a new entry for the fresh copy is appended and
// flushed before the record is written; when it no longer is, or the run
// stops before it, a withdrawal is appended. So every record written is
// covered by an entry on the disk before its first write, and a crash
// leaves a journal that covers every write made.
//
// For each offset, the last entry or withdrawal in the file is the one
// that counts; a withdrawn offset is nothing to undo. An entry whose
// record still holds its "before" is nothing to undo either: that is how
// an entry of a block is read whose record a crash (which withdraws
// nothing) came before. Only when the game also rewrote such a record
// after the crash can the undo not tell it from one the run wrote and the
// game changed since; it keeps the game's bytes either way, and names it.
//
// A crash during an append leaves a last part that is short or fails its
// CRC; no record it covers was written (the writes wait for the flush), so
// a reader drops it. A bad part with more bytes after it is damage. A
// file that is empty or ends inside the head is that of a run killed as
// it began the journal: it wrote nothing.
#ifndef STATWARDEN_CHECKER_UNDO_JOURNAL_H_
#define STATWARDEN_CHECKER_UNDO_JOURNAL_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/clock.h"
#include "files/files.h"

namespace warden {

class Platform;

constexpr int kJournalsKept = 14;

struct JournalHead {
  DateTime started;
  int record_size = 0;
  uint64_t device = 0, inode = 0, size = 0;
  std::string game_dir;     // as the settings held it
  std::string player_path;  // the host path opened
};

// An entry, or a withdrawal (no images, and no "before").
struct JournalEntry {
  uint64_t offset = 0;
  std::string before;               // one record
  std::vector<std::string> images;  // each a record, in the order written
  bool withdrawn() const { return images.empty(); }
};

struct Journal {
  JournalHead head;
  std::vector<JournalEntry> entries;
  bool torn_tail = false;  // a last entry cut by a crash, dropped
  // Empty or cut inside the head: the run was killed as it began the
  // journal, before its first record write. Nothing else is read then.
  bool head_torn = false;
  std::string damage;  // why the entries stop early, "" when they do not
};

// What the run wrote, by the rule above: for each offset its last entry,
// unless that is a withdrawal, in the order the offsets first come.
std::vector<JournalEntry> WrittenEntries(const Journal& journal);

// The bytes of a head and of an entry, as the format above gives them.
std::string EncodeHead(const JournalHead& head);
std::string EncodeEntry(const JournalEntry& entry);
// False with *error when the bytes are not a journal at all (a head that
// does not read); damage after a good head is in journal->damage.
bool DecodeJournal(std::string_view bytes, Journal* journal, std::string* error);

// "STATWRD-20261222-140509.UND", or with "-n" before ".UND" for n > 1.
std::string JournalFileName(const DateTime& started, int n);
// The order of journal names, oldest first ("" for a name that is not a
// journal's): the stamp, then n.
std::string JournalOrderKey(std::string_view name);
// The directory of the journals, ending with "/", and the journals in it
// by their file names, newest first.
std::string JournalDir(const std::string& program_dir);
std::vector<std::string> JournalsNewestFirst(Platform& p, const std::string& program_dir);

// A run's journal, made at its first Cover (the entries appended in one
// write, then flushed). Every failure to make or
// write it is a run-time error before the record is written: a write that
// no journal covers is never made.
class JournalWriter {
 public:
  JournalWriter(Platform& p, std::string program_dir) : p_(p), dir_(std::move(program_dir)) {}

  // The head's fields, before the first Cover.
  JournalHead head;

  void Cover(const std::vector<JournalEntry>& entries);
  // Appended and flushed too; only ever for an offset already covered.
  void Withdraw(uint64_t offset);
  bool begun() const { return file_.is_open(); }
  const std::string& path() const { return path_; }
  void Close();
  // Closes and removes it: for a run that stopped, or found the game had
  // changed its records, before it wrote any.
  void Discard();

 private:
  void Begin();
  void RemoveOldJournals();

  Platform& p_;
  std::string dir_;
  std::string path_;
  DosFile file_;
};

}  // namespace warden

#endif
