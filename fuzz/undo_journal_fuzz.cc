// The undo journal's reader on any bytes: it never reads past them, and
// what it accepts is exactly a prefix of the input, written again the same
// way: the head, then every entry it kept, then either nothing, a torn
// last entry (its bytes run to the end) or damage (more after a bad one);
// and what the undo takes from it is each offset's last entry, never a
// withdrawn one.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <string>
#include <vector>

#include "checker/undo_journal.h"
#include "fuzz/fuzz_support.h"

using namespace warden;
using namespace warden::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  Journal journal;
  std::string error;
  if (!DecodeJournal(bytes, &journal, &error)) {
    FUZZ_CHECK(!error.empty(), "a refusal without a reason");
    return 0;
  }
  if (journal.head_torn) {
    // Only a prefix of a head: nothing read from it.
    FUZZ_CHECK(journal.entries.empty() && journal.damage.empty() && !journal.torn_tail);
    FUZZ_CHECK(bytes.compare(0, std::min<size_t>(bytes.size(), 8), "STWUNDO1", 0,
                             std::min<size_t>(bytes.size(), 8)) == 0,
               "a cut head that does not start as one");
    return 0;
  }
  std::string again = EncodeHead(journal.head);
  for (const JournalEntry& entry : journal.entries) {
    // A withdrawal holds no record at all; an entry one to seven images.
    if (entry.withdrawn()) {
      FUZZ_CHECK(entry.before.empty(), "a withdrawal with a record");
    } else {
      FUZZ_CHECK(entry.before.size() == static_cast<size_t>(journal.head.record_size));
      FUZZ_CHECK(entry.images.size() <= 7);
    }
    again += EncodeEntry(entry);
  }
  FUZZ_CHECK(bytes.compare(0, again.size(), again) == 0, "the entries read are not the input's");
  bool rest = again.size() < bytes.size();
  FUZZ_CHECK(rest == (journal.torn_tail || !journal.damage.empty()),
             "bytes after the entries neither torn nor damage");
  FUZZ_CHECK(!(journal.torn_tail && !journal.damage.empty()));
  // What the undo goes by: one entry an offset, the last that the journal
  // holds for it, none withdrawn.
  std::vector<JournalEntry> written = WrittenEntries(journal);
  for (size_t i = 0; i < written.size(); ++i) {
    FUZZ_CHECK(!written[i].withdrawn(), "a withdrawn entry to undo");
    const JournalEntry* last = nullptr;
    for (const JournalEntry& entry : journal.entries)
      if (entry.offset == written[i].offset) last = &entry;
    FUZZ_CHECK(last && EncodeEntry(*last) == EncodeEntry(written[i]),
               "not the offset's last entry");
    for (size_t j = 0; j < i; ++j) FUZZ_CHECK(written[j].offset != written[i].offset);
  }
  return 0;
}
