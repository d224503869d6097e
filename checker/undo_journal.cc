/*
 * Turns a run's undo journal into bytes and back, and manages the journal files on disk. Put and
 * PutCrc build the layout that Reader takes apart in DecodeJournal, so a change to one side needs
 * the same change on the other. Decoding keeps the entries in file order, and WrittenEntries then
 * reduces them to the one that counts for an offset. JournalWriter holds the open file: the first
 * Cover creates it and flushes the head, later calls append to it, and Close or Discard ends it.
 * The start time in the file names gives the order used for listing and pruning.
 */
#include "checker/undo_journal.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "files/dos_errors.h"
#include "host/halt.h"
#include "platform/platform.h"

namespace warden {

namespace {

constexpr char kMagic[] = "STWUNDO1";
// Leaves out the terminating zero that the array also holds.
constexpr size_t kMagicSize = 8;
constexpr int kMaxImages = 7;

uint32_t Crc32(std::string_view bytes) {
  static uint32_t table[256];
  static bool made = false;
  if (!made) {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      // Works from the low bit up, so the polynomial is in its bit-reversed form and the shifts go
      // right.
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[i] = c;
    }
    made = true;
  }
  uint32_t crc = 0xFFFFFFFFu;
  // The cast matters where char is signed: a byte of 0x80 or more would otherwise be sign-extended
  // before the exclusive or.
  for (char b : bytes) crc = table[(crc ^ static_cast<uint8_t>(b)) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

void Put(std::string& out, uint64_t value, int width) {
  for (int i = 0; i < width; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Sums all of out, so out must hold just the one part, complete, when this is called.
void PutCrc(std::string& out) { Put(out, Crc32(out), 4); }

// Reads the journal's bytes in order; a read past the end fails the rest.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  bool Take(size_t n, std::string_view* out) {
    // Subtracting from the size, rather than adding n to pos_, cannot overflow, since pos_ never
    // passes the end.
    if (bytes_.size() - pos_ < n) return ok_ = false;
    *out = bytes_.substr(pos_, n);
    pos_ += n;
    // Not simply true: after one failed read, a shorter one that would still fit must fail as
    // well.
    return ok_;
  }
  uint64_t Get(int width) {
    std::string_view b;
    uint64_t value = 0;
    if (!Take(static_cast<size_t>(width), &b)) return 0;
    // Goes from the last byte to the first, as the low byte is stored first: EC 00 gives 0, then 0
    // << 8 | 0xEC = 236.
    for (int i = width - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(b[i]);
    return value;
  }
  std::string Counted() {
    std::string_view text;
    size_t n = static_cast<size_t>(Get(2));
    return ok_ && Take(n, &text) ? std::string(text) : std::string();
  }
  // The CRC of everything from start to here, and the one stored next.
  bool CrcFrom(size_t start) {
    // Summed before Get moves pos_ past the stored CRC, which is not part of its own sum.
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

}  // namespace

std::string EncodeHead(const JournalHead& head) {
  std::string out(kMagic, kMagicSize);
  Put(out, static_cast<uint64_t>(head.started.year), 2);
  for (int v : {head.started.month, head.started.day, head.started.hour, head.started.minute,
                head.started.second})
    Put(out, static_cast<uint64_t>(v), 1);
  Put(out, static_cast<uint64_t>(head.record_size), 2);
  Put(out, head.device, 8);
  Put(out, head.inode, 8);
  Put(out, head.size, 8);
  for (const std::string* text : {&head.game_dir, &head.player_path}) {
    // The length has two bytes, so a longer text is cut to 65535 bytes and the stored count still
    // matches what follows.
    size_t n = std::min<size_t>(text->size(), 0xFFFF);
    Put(out, n, 2);
    out.append(*text, 0, n);
  }
  PutCrc(out);
  return out;
}

std::string EncodeEntry(const JournalEntry& entry) {
  std::string out;
  Put(out, entry.offset, 8);
  Put(out, entry.images.size(), 1);
  // No length is stored for the record or its images; each must be exactly the head's record_size
  // long or the reader loses its place. With 236-byte records and one image an entry takes 8 + 1 +
  // 236 + 236 + 4 = 485 bytes; a withdrawal takes 13.
  out += entry.before;
  for (const std::string& image : entry.images) out += image;
  PutCrc(out);
  return out;
}

bool DecodeJournal(std::string_view bytes, Journal* journal, std::string* error) {
  *journal = Journal{};
  Reader in(bytes);
  std::string_view magic;
  std::string_view want(kMagic, kMagicSize);
  // Tested before the magic is taken, because a file holding nothing or just "STWU" is a head cut
  // short, not a foreign file.
  if (bytes.size() < kMagicSize && want.substr(0, bytes.size()) == bytes) {
    journal->head_torn = true;
    return true;
  }
  if (!in.Take(kMagicSize, &magic) || magic != want) {
    *error = "not an undo journal";
    return false;
  }
  JournalHead& head = journal->head;
  head.started.year = static_cast<int>(in.Get(2));
  for (int* v : {&head.started.month, &head.started.day, &head.started.hour, &head.started.minute,
                 &head.started.second})
    *v = static_cast<int>(in.Get(1));
  head.record_size = static_cast<int>(in.Get(2));
  head.device = in.Get(8);
  head.inode = in.Get(8);
  head.size = in.Get(8);
  head.game_dir = in.Counted();
  head.player_path = in.Counted();
  bool crc = in.CrcFrom(0);
  // The fields above are read unchecked, since a failed read gives 0 and ok() stays false. This
  // test must come before the CRC's, which a cut head fails too.
  if (!in.ok()) {
    // Cut inside the head: a run killed as it began the journal.
    *journal = Journal{};
    journal->head_torn = true;
    return true;
  }
  if (!crc || head.record_size <= 0) {
    *error = "its head is damaged";
    return false;
  }
  size_t record = static_cast<size_t>(head.record_size);
  while (in.left() > 0) {
    size_t start = in.pos();
    JournalEntry entry;
    entry.offset = in.Get(8);
    int images = static_cast<int>(in.Get(1));
    std::string_view part;
    // A count of 0 is a withdrawal, which has no record bytes, so the CRC follows at once. The
    // limit on the count is checked before any record is taken.
    bool read = in.ok() && images <= kMaxImages && (images == 0 || in.Take(record, &part));
    if (read && images > 0) entry.before = std::string(part);
    for (int i = 0; read && i < images; ++i) {
      read = in.Take(record, &part);
      if (read) entry.images.emplace_back(part);
    }
    if (read && in.CrcFrom(start)) {
      journal->entries.push_back(std::move(entry));
      continue;
    }
    // A crash cuts the last append short: nothing after it, and its record
    // never written. Bytes after a bad entry are damage.
    if (!in.ok() || in.left() == 0) journal->torn_tail = true;
    else journal->damage = "entry " + std::to_string(journal->entries.size() + 1) + " is damaged";
    break;
  }
  return true;
}

std::vector<JournalEntry> WrittenEntries(const Journal& journal) {
  std::vector<JournalEntry> written;
  std::map<uint64_t, size_t> slot;  // offset -> its place in written
  for (const JournalEntry& entry : journal.entries) {
    auto [at, is_new] = slot.try_emplace(entry.offset, written.size());
    // A later entry replaces the earlier one in its old place. Entries for Bob, Cid, Dee, Bob
    // again and a withdrawal of Cid leave the second Bob, then Dee.
    if (is_new) written.push_back(entry);
    else written[at->second] = entry;
  }
  // Withdrawals go only after the loop: until then they hold their slot, so that a later entry for
  // the same offset can still take it.
  std::erase_if(written, [](const JournalEntry& e) { return e.withdrawn(); });
  return written;
}

std::string JournalFileName(const DateTime& t, int n) {
  char name[64];
  // The remainders keep every field at its fixed width, which JournalOrderKey relies on to find
  // the parts by position.
  snprintf(name, sizeof name, "STATWRD-%04d%02d%02d-%02d%02d%02d", t.year % 10000, t.month % 100,
           t.day % 100, t.hour % 100, t.minute % 100, t.second % 100);
  std::string text = name;
  if (n > 1) text += "-" + std::to_string(n);
  return text + ".UND";
}

std::string JournalOrderKey(std::string_view name) {
  // STATWRD-YYYYMMDD-HHMMSS[-n].UND, any case.
  std::string upper = UpperName(name);
  constexpr size_t kStamp = 8 + 8 + 1 + 6;
  // The length is tested first, so the fixed positions read after it exist.
  if (upper.size() < kStamp + 4 || upper.compare(0, 8, "STATWRD-") != 0 ||
      upper.compare(upper.size() - 4, 4, ".UND") != 0 || upper[16] != '-')
    return "";
  std::string stamp = upper.substr(8, 15);
  for (size_t i = 0; i < stamp.size(); ++i)
    if (i != 8 && (stamp[i] < '0' || stamp[i] > '9')) return "";
  std::string rest = upper.substr(kStamp, upper.size() - 4 - kStamp);
  long n = 1;
  if (!rest.empty()) {
    // At most five digits after the dash, so stol cannot overflow and the six-digit padding below
    // is wide enough.
    if (rest[0] != '-' || rest.size() < 2 || rest.size() > 6) return "";
    for (size_t i = 1; i < rest.size(); ++i)
      if (rest[i] < '0' || rest[i] > '9') return "";
    n = std::stol(rest.substr(1));
  }
  char count[16];
  // Padded so that text order is number order, with 10 after 2: "STATWRD-20261222-140509-2.UND"
  // gives "20261222-140509/000002", and a name without a number counts as 1.
  snprintf(count, sizeof count, "%06ld", n);
  return stamp + "/" + count;
}

// program_dir must already end with a slash.
std::string JournalDir(const std::string& program_dir) { return program_dir + "undo/"; }

std::vector<std::string> JournalsNewestFirst(Platform& p, const std::string& program_dir) {
  std::vector<std::pair<std::string, std::string>> keyed;
  for (const std::string& name : p.files.Matching(JournalDir(program_dir) + "STATWRD-*.UND")) {
    std::string key = JournalOrderKey(name);
    if (!key.empty()) keyed.emplace_back(key, name);
  }
  // Sorting through reverse iterators puts the greatest key, the newest journal, first.
  std::sort(keyed.rbegin(), keyed.rend());
  std::vector<std::string> names;
  names.reserve(keyed.size());
  for (auto& [key, name] : keyed) names.push_back(name);
  return names;
}

void JournalWriter::Begin() {
  std::string dir = JournalDir(dir_);
  p_.files.MakeDirectory(dir);
  // A run that starts in the same second as another takes the next number.
  for (int n = 1; !file_.is_open(); ++n) {
    path_ = dir + JournalFileName(head.started, n);
    if (!p_.files.CreateNew(file_, path_) && n >= 1000) RunError(kDosAccessDenied);
  }
  // The head is on the disk before Cover appends the first entry behind it.
  p_.files.AppendDurably(file_, EncodeHead(head));
}

void JournalWriter::RemoveOldJournals() {
  std::vector<std::string> names = JournalsNewestFirst(p_, dir_);
  // The run's own journal is already in the directory and counts among those kept.
  for (size_t i = kJournalsKept; i < names.size(); ++i) {
    // One that cannot be removed is left for the next run to try.
    Untested(p_.files, [&] { p_.files.DeleteIfPresent(JournalDir(dir_) + names[i]); });
  }
}

void JournalWriter::Cover(const std::vector<JournalEntry>& entries) {
  if (!file_.is_open()) Begin();
  std::string bytes;
  // Joined into one string so that a whole block costs one append and one flush.
  for (const JournalEntry& entry : entries) bytes += EncodeEntry(entry);
  p_.files.AppendDurably(file_, bytes);
}

void JournalWriter::Withdraw(uint64_t offset) {
  JournalEntry withdrawal;
  withdrawal.offset = offset;
  // Does not call Begin, so a Cover must have opened the file before.
  p_.files.AppendDurably(file_, EncodeEntry(withdrawal));
}

// The older journals go when the run ends having written: a run that
// stops, or finds nothing to write after all, takes none away.
void JournalWriter::Close() {
  if (!file_.is_open()) return;
  p_.files.Close(file_);
  RemoveOldJournals();
}

void JournalWriter::Discard() {
  Untested(p_.files, [&] {
    if (file_.is_open()) p_.files.Close(file_);
    if (!path_.empty()) p_.files.DeleteIfPresent(path_);
  });
}

}  // namespace warden
