// The undo journal: what a run wrote into the player file, kept so that
// the run can be taken back (statwrd --undo). One file per run that writes,
// undo/STATWRD-YYYYMMDD-HHMMSS.UND in the installation directory, named by
// the run's start ("-2", "-3" ... added when two runs start in one
// second). It is begun at the first read-ahead block that holds a record
// to correct; a run that then writes nothing (it stops first, or the game
// changed those records meanwhile) removes it again, so the journals kept
// are those of the last 14 runs that changed something (and of runs
// killed, which cannot remove theirs). A run that ends having written
// removes the older ones. An undo that writes leaves a journal of its own,
// made the same way: what it put back, naming the journal it undid, so that
// the undo can itself be undone, and the run it undid is never undone
// twice.
//
// Format. Little-endian integers; every part ends with a CRC-32 (the
// polynomial of zip and PNG) of its bytes before it.
//
// Head, once, written and flushed when the file is made:
//   offset width
//        0    8  "STWUNDO2"
//        8    1  what made it: 1 a run, 2 an undo (statwrd --undo)
//        9    2  year of its start
//       11    1  month, then day (12), hour (13), minute (14), second (15)
//       16    8  its sequence: one more than the highest of the journals
//                kept that the program trusted (below) when it began this
//       24    2  R, the record size (236)
//       26    8  the player file's device  } its identity when the
//       34    8  the player file's inode   } journal was begun
//       42    8  the player file's size then
//       50    2  g, then g bytes: GameDir as the settings held it
//     52+g    2  h, then h bytes: the player file's path as it was opened
//   54+g+h    7  an undo's: the start of the journal it undid (as at 9),
//   61+g+h    8  that journal's sequence,
//   69+g+h    2  u, then u bytes: its file name (a run's: zeros, and u 0)
// 71+g+h+u    4  CRC-32
//
// Entry, one per record the program is to write:
//        0    8  the record's byte offset in the player file
//        8    1  k, how many times it writes the record (1 to 7: a run
//                writes it once for each statistic lowered, an undo once)
//        9    R  the record as it was read, the bytes before the writes
//      9+R  k*R  each record image written there, in order
// 9+(k+1)R    4  CRC-32
//
// Withdrawal, of an entry whose record was not written after all:
//        0    8  the record's byte offset
//        8    1  0
//        9    4  CRC-32
//
// Closing mark, once, the last part of a journal whose program ended (a
// run that stopped too, once it has withdrawn what it did not write):
//        0    8  FF FF FF FF FF FF FF FF (no record's offset)
//        8    1  FF
//        9    8  n, how many entries and withdrawals come before it
//       17    4  CRC-32 of every byte of the journal before these four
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
// leaves a journal that covers every write made. An undo journals its own
// writes the same way, a group of records at a time.
//
// For each offset, the last entry or withdrawal in the file is the one
// that counts; a withdrawn offset is nothing to undo. What an entry's
// program changed is each of the seven statistics (and the hit points
// tied to the maximum) whose value differs between "before" and the last
// image; the undo puts back each one the record still holds at the value
// written, and nothing else. An entry whose record still holds its
// "before" is nothing to undo: that is how an entry of a block is read
// whose record a crash (which withdraws nothing) came before.
//
// A crash during an append leaves a last part that is short or fails its
// CRC; no record it covers was written (the writes wait for the flush), so
// a reader drops it. A journal without its closing mark is that of a
// program killed (or a file cut short): its whole entries cover every
// write it made. A bad part with more bytes after it, a closing mark that
// disagrees, or bytes after the mark are damage; a file that is empty or
// ends inside the head tells nothing of the run. A journal in the earlier
// format ("STWUNDO1", no closing mark) is listed but never applied: it
// cannot tell a finished run from one cut short.
//
// Trust. The journals' directory is made sticky, so nobody but a
// journal's owner (or root) can rename, replace or remove it; a journal
// counts only when it is a regular file owned by the user the program
// runs as or by root, or by a user the sysop names to the undo (--from).
// Journals are ordered by the start and sequence in their heads, never by
// their names, and only those trusted count towards the 14 kept.
#ifndef STATWARDEN_CHECKER_UNDO_JOURNAL_H_
#define STATWARDEN_CHECKER_UNDO_JOURNAL_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "files/files.h"
#include "host/clock.h"

namespace warden {

class Platform;

constexpr int kJournalsKept = 14;

enum class JournalKind : uint8_t { kRun = 1, kUndo = 2 };

struct JournalHead {
  JournalKind kind = JournalKind::kRun;
  DateTime started;
  uint64_t sequence = 0;
  int record_size = 0;
  uint64_t device = 0, inode = 0, size = 0;
  std::string game_dir;     // as the settings held it
  std::string player_path;  // the host path opened
  // An undo's: the journal it undid.
  DateTime undid_started;
  uint64_t undid_sequence = 0;
  std::string undid_name;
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
  std::vector<JournalEntry> entries;  // every part whose CRC holds, in order
  // Ends inside the head (or is empty): nothing in it can be used.
  bool head_torn = false;
  bool closed = false;     // ends with its closing mark, which agrees
  bool torn_tail = false;  // no closing mark, and the last part cut short
  // Why it is damaged ("entry 11 of 600 fails its checksum"), "" when it
  // is not; the good entries are still in entries.
  std::string damage;
};

// What the journal's program wrote, by the rule above: for each offset its
// last entry, unless that is a withdrawal, in the order the offsets first
// come.
std::vector<JournalEntry> WrittenEntries(const Journal& journal);

// The bytes of a head and of an entry, as the format above gives them.
std::string EncodeHead(const JournalHead& head);
std::string EncodeEntry(const JournalEntry& entry);
// An entry encoded straight into out, for a writer that makes no
// JournalEntry: StartEntry puts the offset and the count of images and
// returns where the entry starts; the caller appends the record before and
// each image; FinishEntry puts the CRC of the entry's bytes.
size_t StartEntry(std::string& out, uint64_t offset, size_t images);
void FinishEntry(std::string& out, size_t start);
// The closing mark after `parts` parts, the journal so far being `before`.
std::string EncodeClosingMark(std::string_view before, uint64_t parts);
// False with *error when the bytes are not a journal this version applies
// (another file, the earlier format, a head whose CRC fails); a head cut
// short and damage after a good head are in *journal.
bool DecodeJournal(std::string_view bytes, Journal* journal, std::string* error);

// "STATWRD-20261222-140509.UND", or with "-n" before ".UND" for n > 1.
std::string JournalFileName(const DateTime& started, int n);
// The directory of the journals, ending with "/".
std::string JournalDir(const std::string& program_dir);

// A file of the journals' directory as a listing sees it.
struct JournalFile {
  std::string name;
  uint32_t owner = 0;
  bool regular = false;    // a regular file, reached without a symlink
  bool head_read = false;  // its head decoded
  JournalHead head;
  std::string problem;  // why the head did not decode
};
// Whom the program trusts: the user it runs as, root, and the user named
// with --from (when one is).
struct JournalTrust {
  uint32_t user = 0;
  bool from_given = false;
  uint32_t from = 0;
  bool Trusts(const JournalFile& file) const;
};
JournalTrust OwnTrust();
// The journals in the directory (STATWRD-*.UND), newest first by the
// start and sequence their heads record; those whose head does not read
// come last, by name.
std::vector<JournalFile> ListJournals(Platform& p, const std::string& program_dir);
// The same start and sequence: head a journal's, the run an undo undid.
bool SameRun(const JournalHead& head, const JournalHead& undo);

// A journal, made at its first Cover (the entries appended in one write,
// then flushed). Every failure to make or write it is a run-time error
// before the record is written: a write that no journal covers is never
// made. After a failed append nothing more is appended: the file ends in
// the part cut short, as after a crash.
class JournalWriter {
 public:
  JournalWriter(Platform& p, std::string program_dir) : p_(p), dir_(std::move(program_dir)) {}
  // One journal file, written by one writer.
  JournalWriter(const JournalWriter&) = delete;
  JournalWriter& operator=(const JournalWriter&) = delete;

  // The head's fields but the sequence, before the first Cover.
  JournalHead head;

  void Cover(const std::vector<JournalEntry>& entries);
  // The same for entries already encoded (StartEntry), parts of them.
  void CoverEncoded(std::string_view entries, uint64_t parts);
  // Appended and flushed too; only ever for an offset already covered.
  void Withdraw(uint64_t offset);
  bool begun() const { return file_.is_open(); }
  const std::string& path() const { return path_; }
  // A record it covers was (or was being) written.
  void Wrote() { wrote_ = true; }
  bool wrote() const { return wrote_; }
  // For a program that ended having written: appends the closing mark,
  // closes it, and removes the journals past the 14 kept. A program that
  // stops leaves its journal without the mark.
  void Close();
  // Closes and removes it: for a run that stopped, or found the game had
  // changed its records, before it wrote any.
  void Discard();

 private:
  void Begin();
  void Append(std::string_view bytes);
  void RemoveOldJournals();

  Platform& p_;
  std::string dir_;
  std::string path_;
  DosFile file_;
  uint32_t crc_ = 0xFFFFFFFFu;  // the CRC-32 of every byte appended, running
  uint64_t parts_ = 0;          // entries and withdrawals appended
  bool broken_ = false;         // an append failed
  bool wrote_ = false;
};

}  // namespace warden

#endif
