// The undo journal's reader on any bytes: it never reads past them, and
// what it accepts is exactly a prefix of the input, written again the same
// way: the head, then every entry it kept, then either nothing, a torn
// last entry (its bytes run to the end) or damage (more after a bad one).
#include <cstddef>
#include <cstdint>
#include <string>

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
  std::string again = EncodeHead(journal.head);
  for (const JournalEntry& entry : journal.entries) {
    FUZZ_CHECK(entry.before.size() == static_cast<size_t>(journal.head.record_size));
    FUZZ_CHECK(!entry.images.empty() && entry.images.size() <= 7);
    again += EncodeEntry(entry);
  }
  FUZZ_CHECK(bytes.compare(0, again.size(), again) == 0, "the entries read are not the input's");
  bool rest = again.size() < bytes.size();
  FUZZ_CHECK(rest == (journal.torn_tail || !journal.damage.empty()),
             "bytes after the entries neither torn nor damage");
  FUZZ_CHECK(!(journal.torn_tail && !journal.damage.empty()));
  return 0;
}
