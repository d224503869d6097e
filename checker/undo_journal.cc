/*
 * Encodes an undo journal's parts to bytes, decodes them again, lists the journals in a directory
 * and appends to a journal being written. JournalWriter sends the head, entries, withdrawals and
 * closing mark through one Append, which keeps a running CRC, so the mark can carry a checksum of
 * the whole file without reading it back. DecodeJournal walks the same layout with a Reader and
 * separates a file cut short from one that is damaged; WrittenEntries then reduces its entries to
 * what still counts. ListJournals decodes the heads, and the writer uses that list to number a new
 * journal when it begins and to remove old ones when it closes.
 */
#include "checker/undo_journal.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <tuple>

#include "files/dos_errors.h"
#include "host/halt.h"
#include "host/shared_install.h"
#include "platform/platform.h"

namespace warden {

namespace {

constexpr char kMagic[] = "STWUNDO2";
constexpr char kOldMagic[] = "STWUNDO1";
// Both magics are compared over these 8 characters, leaving out the zero that ends the C string.
constexpr size_t kMagicSize = 8;
// Bounds the count byte of an entry, so that a damaged count is noticed before its length is
// believed. A count of 8 or more that is not the closing mark's makes the entry unframed in
// DecodeJournal.
constexpr int kMaxImages = 7;
// The decoder takes a part for the closing mark when this offset and kMarkCount appear together,
// in the place where an entry has its offset and count.
constexpr uint64_t kMarkOffset = ~uint64_t{0};
constexpr int kMarkCount = 0xFF;
// Enough for the head of any journal whose two paths are of a usual
// length; a longer head is read whole.
constexpr size_t kHeadRead = 4096;

const uint32_t* CrcTable() {
  // Filled on the first call and kept for the life of the program. Each slot holds the CRC state
  // of one byte value after eight shifts, low bit first.
  static uint32_t table[256];
  static bool made = false;
  if (!made) {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[i] = c;
    }
    made = true;
  }
  return table;
}

// The CRC-32 in its running form: start at 0xFFFFFFFF, and the CRC is
// the state with every bit flipped.
uint32_t CrcUpdate(uint32_t state, std::string_view bytes) {
  const uint32_t* table = CrcTable();
  // The cast keeps a byte of 0x80 or more from being sign-extended into the upper bits of the
  // state before the table is indexed.
  for (char b : bytes) state = table[(state ^ static_cast<uint8_t>(b)) & 0xFF] ^ (state >> 8);
  return state;
}

uint32_t Crc32(std::string_view bytes) { return CrcUpdate(0xFFFFFFFFu, bytes) ^ 0xFFFFFFFFu; }

// Writes the low byte first, whatever the host's byte order: 236 in width 2 becomes EC 00. Bits
// above the width are dropped.
void Put(std::string& out, uint64_t value, int width) {
  for (int i = 0; i < width; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Covers the whole of out, so it suits a buffer that holds one part and nothing before it;
// FinishEntry serves buffers with several.
void PutCrc(std::string& out) { Put(out, Crc32(out), 4); }

void PutTime(std::string& out, const DateTime& t) {
  Put(out, static_cast<uint64_t>(t.year), 2);
  for (int v : {t.month, t.day, t.hour, t.minute, t.second}) Put(out, static_cast<uint64_t>(v), 1);
}

void PutCounted(std::string& out, const std::string& text) {
  // The count has two bytes, so longer text is cut to 65535 bytes; count and bytes must agree or
  // the reader would lose its place.
  size_t n = std::min<size_t>(text.size(), 0xFFFF);
  Put(out, n, 2);
  out.append(text, 0, n);
}

// The closing mark's first 17 bytes.
std::string MarkStart(uint64_t parts) {
  std::string mark;
  Put(mark, kMarkOffset, 8);
  Put(mark, kMarkCount, 1);
  Put(mark, parts, 8);
  return mark;
}

// Reads the journal's bytes in order; a read past the end fails the rest.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  bool Take(size_t n, std::string_view* out) {
    // pos_ never passes the end, so the subtraction cannot wrap. Once a read has failed ok_ stays
    // false, and a shorter read that would still fit returns false too; callers can therefore read
    // many fields and test ok() once.
    if (bytes_.size() - pos_ < n) return ok_ = false;
    *out = bytes_.substr(pos_, n);
    pos_ += n;
    return ok_;
  }
  uint64_t Get(int width) {
    std::string_view b;
    uint64_t value = 0;
    if (!Take(static_cast<size_t>(width), &b)) return 0;
    // Starts from the highest byte, the reverse of Put: EC 00 gives 0, then 0 * 256 + 236 = 236. A
    // failed read gives 0.
    for (int i = width - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(b[i]);
    return value;
  }
  std::string Counted() {
    std::string_view text;
    size_t n = static_cast<size_t>(Get(2));
    return ok_ && Take(n, &text) ? std::string(text) : std::string();
  }
  DateTime Time() {
    DateTime t;
    t.year = static_cast<int>(Get(2));
    for (int* v : {&t.month, &t.day, &t.hour, &t.minute, &t.second}) *v = static_cast<int>(Get(1));
    return t;
  }
  // The CRC of everything from start to here, and the one stored next.
  bool CrcFrom(size_t start) {
    // Computed before Get moves pos_ past the stored CRC, which is not part of the bytes it
    // covers.
    uint32_t want = Crc32(bytes_.substr(start, pos_ - start));
    return static_cast<uint32_t>(Get(4)) == want && ok_;
  }
  bool ok() const { return ok_; }
  size_t pos() const { return pos_; }
  size_t left() const { return bytes_.size() - pos_; }

 private:
  std::string_view bytes_;
  size_t pos_ = 0;
  bool ok_ = true;
};

// Which order journals go in: by the start, then the sequence.
auto OrderOf(const JournalHead& head) {
  const DateTime& t = head.started;
  return std::make_tuple(t.year, t.month, t.day, t.hour, t.minute, t.second, head.sequence);
}

bool SameTime(const DateTime& a, const DateTime& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
         a.minute == b.minute && a.second == b.second;
}

}  // namespace

std::string EncodeHead(const JournalHead& head) {
  std::string out(kMagic, kMagicSize);
  Put(out, static_cast<uint64_t>(head.kind), 1);
  PutTime(out, head.started);
  Put(out, head.sequence, 8);
  Put(out, static_cast<uint64_t>(head.record_size), 2);
  Put(out, head.device, 8);
  Put(out, head.inode, 8);
  Put(out, head.size, 8);
  PutCounted(out, head.game_dir);
  PutCounted(out, head.player_path);
  PutTime(out, head.undid_started);
  Put(out, head.undid_sequence, 8);
  PutCounted(out, head.undid_name);
  PutCrc(out);
  return out;
}

// The returned start lets several entries share one buffer, each with a CRC over its own bytes.
// The count must equal the number of images the caller then appends, since the decoder finds the
// CRC by it.
size_t StartEntry(std::string& out, uint64_t offset, size_t images) {
  size_t start = out.size();
  Put(out, offset, 8);
  Put(out, images, 1);
  return start;
}

void FinishEntry(std::string& out, size_t start) {
  Put(out, Crc32(std::string_view(out).substr(start)), 4);
}

// With 236-byte records and one image this gives 8 + 1 + 236 + 236 + 4 = 485 bytes. A withdrawal
// has neither before nor images and comes to 13.
std::string EncodeEntry(const JournalEntry& entry) {
  std::string out;
  size_t start = StartEntry(out, entry.offset, entry.images.size());
  out += entry.before;
  for (const std::string& image : entry.images) out += image;
  FinishEntry(out, start);
  return out;
}

std::string EncodeClosingMark(std::string_view before, uint64_t parts) {
  std::string mark = MarkStart(parts);
  // One CRC runs on from the journal so far into the mark's first 17 bytes, the same value
  // JournalWriter::Close gets from its running state.
  uint32_t crc = CrcUpdate(CrcUpdate(0xFFFFFFFFu, before), mark) ^ 0xFFFFFFFFu;
  Put(mark, crc, 4);
  return mark;
}

bool DecodeJournal(std::string_view bytes, Journal* journal, std::string* error) {
  *journal = Journal{};
  Reader in(bytes);
  std::string_view magic;
  std::string_view want(kMagic, kMagicSize);
  // An empty file, or one ending inside a correct magic, is a journal cut short rather than a
  // foreign file.
  if (bytes.size() < kMagicSize && want.substr(0, bytes.size()) == bytes) {
    journal->head_torn = true;
    return true;
  }
  if (!in.Take(kMagicSize, &magic) || magic != want) {
    *error = magic == std::string_view(kOldMagic, kMagicSize)
                 ? "it is in the format of an earlier statwrd (STWUNDO1), which cannot tell a "
                   "finished run from one cut short, and is not applied"
                 : "not an undo journal";
    return false;
  }
  JournalHead& head = journal->head;
  uint64_t kind = in.Get(1);
  head.kind = static_cast<JournalKind>(kind);
  head.started = in.Time();
  head.sequence = in.Get(8);
  head.record_size = static_cast<int>(in.Get(2));
  head.device = in.Get(8);
  head.inode = in.Get(8);
  head.size = in.Get(8);
  head.game_dir = in.Counted();
  head.player_path = in.Counted();
  head.undid_started = in.Time();
  head.undid_sequence = in.Get(8);
  head.undid_name = in.Counted();
  bool crc = in.CrcFrom(0);
  // Tested before the CRC, so a head that runs out of bytes is reported as torn, not damaged. The
  // half-read fields are cleared so that no caller sees them.
  if (!in.ok()) {
    *journal = Journal{};
    journal->head_torn = true;
    return true;
  }
  if (!crc || head.record_size <= 0 || (kind != 1 && kind != 2)) {
    *error = "its head is damaged";
    return false;
  }
  size_t record = static_cast<size_t>(head.record_size);
  uint64_t parts = 0;  // entries and withdrawals, good or bad
  // Counted from 1, with 0 for none: a failure in the third of five parts is reported as entry 3
  // of 5.
  uint64_t first_bad = 0;
  while (in.left() > 0) {
    size_t start = in.pos();
    JournalEntry entry;
    entry.offset = in.Get(8);
    int images = static_cast<int>(in.Get(1));
    if (in.ok() && entry.offset == kMarkOffset && images == kMarkCount) {
      uint64_t counted = in.Get(8);
      // The mark's CRC covers the journal from its first byte, head included, up to this position.
      size_t mark_crc_at = in.pos();
      uint32_t stored = static_cast<uint32_t>(in.Get(4));
      if (!in.ok()) {
        journal->torn_tail = true;  // cut inside the mark: a crash as it closed
        break;
      }
      if (first_bad == 0 && counted != parts)
        journal->damage = "its closing mark counts " + std::to_string(counted) +
                          " entries, the journal holds " + std::to_string(parts);
      else if (first_bad == 0 && stored != Crc32(bytes.substr(0, mark_crc_at)))
        journal->damage = "its closing mark's checksum over the journal fails";
      else if (in.left() > 0) journal->damage = "it goes on after its closing mark";
      // A bad entry replaces any complaint about bytes after the mark. The total comes from the
      // mark's own count here, as the walk has not necessarily met as many parts.
      if (first_bad != 0)
        journal->damage = "entry " + std::to_string(first_bad) + " of " + std::to_string(counted) +
                          " fails its checksum";
      journal->closed = journal->damage.empty();
      return true;
    }
    std::string_view part;
    // A count of 0 is a withdrawal: no record follows, and the CRC comes straight after the count.
    bool framed = in.ok() && images <= kMaxImages;
    bool read = framed && (images == 0 || in.Take(record, &part));
    if (read && images > 0) entry.before = std::string(part);
    for (int i = 0; read && i < images; ++i) {
      read = in.Take(record, &part);
      if (read) entry.images.emplace_back(part);
    }
    // The CRC is read only when the part was read whole, so after a bad count the position stays
    // just past the count byte.
    bool good = read && in.CrcFrom(start);
    // A crash cuts the last append short: nothing after it, and its record
    // never written.
    if (!in.ok() || (!good && in.left() == 0)) {
      // A last part of full length whose CRC fails is dropped like a short one. After an earlier
      // bad part the journal is reported as damaged instead, below the loop.
      journal->torn_tail = first_bad == 0;
      break;
    }
    ++parts;
    // Good entries are still collected after a bad one, because a part with a believable count
    // lets the walk step over it to the next.
    if (good) {
      journal->entries.push_back(std::move(entry));
      continue;
    }
    // A bad part with more after it is damage. Its length is known unless
    // its count is what failed; past that nothing can be read.
    if (first_bad == 0) first_bad = parts;
    if (!framed) {
      journal->damage =
          "entry " + std::to_string(parts) + " is damaged, and nothing after it can be read";
      return true;
    }
  }
  if (first_bad != 0)
    journal->damage = "entry " + std::to_string(first_bad) + " of " + std::to_string(parts) +
                      " fails its checksum";
  return true;
}

std::vector<JournalEntry> WrittenEntries(const Journal& journal) {
  std::vector<JournalEntry> written;
  std::map<uint64_t, size_t> slot;  // offset -> its place in written
  for (const JournalEntry& entry : journal.entries) {
    // A later part for the same offset takes over the first one's place. For offsets 0, 236, then
    // a withdrawal of 0 and a new entry for 236, the result is the second entry for 236 alone.
    auto [at, is_new] = slot.try_emplace(entry.offset, written.size());
    if (is_new) written.push_back(entry);
    else written[at->second] = entry;
  }
  // Withdrawals are erased after the loop, since erasing earlier would shift the places held in
  // slot. It also lets an entry that follows a withdrawal count again.
  std::erase_if(written, [](const JournalEntry& e) { return e.withdrawn(); });
  return written;
}

std::string JournalFileName(const DateTime& t, int n) {
  char name[64];
  // The remainders hold each field to its digits, so the name fits the buffer whatever the head's
  // values are.
  snprintf(name, sizeof name, "STATWRD-%04d%02d%02d-%02d%02d%02d", t.year % 10000, t.month % 100,
           t.day % 100, t.hour % 100, t.minute % 100, t.second % 100);
  std::string text = name;
  if (n > 1) text += "-" + std::to_string(n);
  return text + ".UND";
}

std::string JournalDir(const std::string& program_dir) { return program_dir + "undo/"; }

bool JournalTrust::Trusts(const JournalFile& file) const {
  // Anything but a regular file is refused whoever owns it, and from counts only when from_given
  // is set.
  return file.regular &&
         (file.owner == user || file.owner == 0 || (from_given && file.owner == from));
}

JournalTrust OwnTrust() {
  JournalTrust trust;
  trust.user = CurrentUser();
  return trust;
}

std::vector<JournalFile> ListJournals(Platform& p, const std::string& program_dir) {
  std::string dir = JournalDir(program_dir);
  std::vector<JournalFile> files;
  for (const std::string& name : p.files.Matching(dir + "STATWRD-*.UND")) {
    JournalFile file;
    file.name = name;
    std::string bytes;
    FileInfo info;
    Journal journal;
    std::string error;
    // A file that cannot be read does not end the listing: the code is kept and the file is listed
    // with its problem.
    int code = Untested(p.files, [&] {
      bytes = p.files.ReadWhole(dir + name, &info, kHeadRead);
      DecodeJournal(bytes, &journal, &error);
      // A head torn at exactly kHeadRead bytes may go on in the file, so the file is read again
      // whole. A torn head in fewer bytes really ends there. Entries cut by the first read do not
      // matter, as only the head is kept.
      if (journal.head_torn && bytes.size() == kHeadRead) {
        bytes = p.files.ReadWhole(dir + name, &info);
        DecodeJournal(bytes, &journal, &error);
      }
    });
    file.owner = info.owner;
    if (code != 0) {
      file.problem = FailureText(p.files.last_failure());
    } else {
      file.regular = true;
      if (!error.empty()) file.problem = error;
      else if (journal.head_torn) file.problem = "it ends inside its head";
      else file.head_read = true;
      file.head = journal.head;
    }
    files.push_back(std::move(file));
  }
  // Two files without a readable head compare as equal, so the stable sort leaves them in the
  // order Matching gave.
  std::stable_sort(files.begin(), files.end(), [](const JournalFile& a, const JournalFile& b) {
    if (a.head_read != b.head_read) return a.head_read;
    return a.head_read && OrderOf(a.head) > OrderOf(b.head);
  });
  return files;
}

// The kind is checked because an ordinary run's head also has undid fields, which name no journal.
bool SameRun(const JournalHead& head, const JournalHead& undo) {
  return undo.kind == JournalKind::kUndo && SameTime(head.started, undo.undid_started) &&
         head.sequence == undo.undid_sequence;
}

void JournalWriter::Begin() {
  std::string dir = JournalDir(dir_);
  // Sticky: no other user of the installation can rename, replace or
  // remove a journal of this program's.
  p_.files.MakeDirectory(dir, true);
  JournalTrust trust = OwnTrust();
  head.sequence = 1;
  for (const JournalFile& file : ListJournals(p_, dir_))
    if (trust.Trusts(file) && file.head_read)
      head.sequence = std::max(head.sequence, file.head.sequence + 1);
  // A run that starts in the same second as another takes the next number.
  for (int n = 1; !file_.is_open(); ++n) {
    path_ = dir + JournalFileName(head.started, n);
    // A name already taken moves on to the next n; the 1000th failure gives up with a run-time
    // error, so a directory that refuses new files does not loop for ever.
    if (!p_.files.CreateNew(file_, path_) && n >= 1000) RunError(kDosAccessDenied);
  }
  std::string bytes = EncodeHead(head);
  // Going through Append puts the head on the disk before any entry and into crc_, which the
  // closing mark needs.
  Append(bytes);
}

void JournalWriter::Append(std::string_view bytes) {
  if (broken_) return;
  // If AppendDurably fails with a run-time error, the reset below is skipped: later appends do
  // nothing, and Close adds no mark behind the part cut short.
  broken_ = true;  // until the bytes are on the disk
  p_.files.AppendDurably(file_, bytes);
  broken_ = false;
  crc_ = CrcUpdate(crc_, bytes);
}

// The journals past the 14 newest that this program trusts; this one is
// never among them, whatever the others' heads say, and only this user's
// own are removed (the directory is sticky).
void JournalWriter::RemoveOldJournals() {
  JournalTrust trust = OwnTrust();
  // Only the last component is compared, because the listing holds names without a directory.
  std::string own = path_.substr(path_.find_last_of("/\\") + 1);
  int kept = 1;  // this one
  for (const JournalFile& file : ListJournals(p_, dir_)) {
    if (!trust.Trusts(file) || UpperName(file.name) == UpperName(own)) continue;
    // The list is newest first and this journal already counts as one, so 13 others stay: of 16
    // trusted ones the last 3 are candidates. Root's and other trusted users' files use up places
    // but are not deleted. Files with unreadable heads sort last and so go first.
    if (++kept <= kJournalsKept || file.owner != trust.user) continue;
    // One that cannot be removed is left for the next run to try.
    Untested(p_.files, [&] { p_.files.DeleteIfPresent(JournalDir(dir_) + file.name); });
  }
}

void JournalWriter::Cover(const std::vector<JournalEntry>& entries) {
  std::string bytes;
  for (const JournalEntry& entry : entries) bytes += EncodeEntry(entry);
  // The entries go out as one append, so a block of records costs one flush.
  CoverEncoded(bytes, entries.size());
}

void JournalWriter::CoverEncoded(std::string_view entries, uint64_t parts) {
  if (!file_.is_open()) Begin();
  Append(entries);
  // Added after Append returns, so a part that failed to reach the disk is not counted. parts must
  // match the entries encoded, or the decoder finds the mark's count wrong.
  parts_ += parts;
}

// Does not begin a journal, so a Cover must have come before. Having no images gives the entry a
// count of 0, and it adds to parts_ because the mark counts withdrawals too.
void JournalWriter::Withdraw(uint64_t offset) {
  JournalEntry withdrawal;
  withdrawal.offset = offset;
  Append(EncodeEntry(withdrawal));
  ++parts_;
}

// The older journals go when the program ends having written: a run that
// stops, or finds nothing to write after all, takes none away.
void JournalWriter::Close() {
  if (!file_.is_open()) return;
  if (!broken_) {
    std::string mark = MarkStart(parts_);
    // The mark's 17 bytes are run through a copy of the state; Append then moves crc_ itself over
    // all 21.
    Put(mark, CrcUpdate(crc_, mark) ^ 0xFFFFFFFFu, 4);
    Append(mark);
  }
  p_.files.Close(file_);
  RemoveOldJournals();
}

// Closes before deleting, and does nothing if no Cover came first, as path_ is then still empty.
// The code from Untested is ignored, so a failure here is not reported.
void JournalWriter::Discard() {
  Untested(p_.files, [&] {
    if (file_.is_open()) p_.files.Close(file_);
    if (!path_.empty()) p_.files.DeleteIfPresent(path_);
  });
}

}  // namespace warden
