// The journal's format read back: whole, cut at every length, damaged in
// the middle; and the order of its file names.
#include "checker/undo_journal.h"

#include <gtest/gtest.h>

namespace warden {
namespace {

JournalHead Head() {
  JournalHead head;
  head.kind = JournalKind::kUndo;
  head.started = DateTime{2026, 12, 22, 2, 14, 5, 9};
  head.sequence = 41;
  head.record_size = 4;  // small records keep the cut loop short
  head.device = 0x0102030405060708ull;
  head.inode = 77;
  head.size = 12;
  head.game_dir = "/srv/bbs/lord/";
  head.player_path = "/srv/bbs/lord/PLAYER.DAT";
  head.undid_started = DateTime{2026, 12, 21, 1, 3, 0, 1};
  head.undid_sequence = 40;
  head.undid_name = "STATWRD-20261221-030001.UND";
  return head;
}

// Three entries and a withdrawal.
std::vector<JournalEntry> Entries() {
  return {{0, "abcd", {"abcD"}},
          {8, "wxyz", {"wxyY", "wXyY", "WXyY"}},
          {4, "1234", {"1230"}},
          {0, "", {}}};
}

// The journal's bytes, with its closing mark when closed.
std::string Bytes(const std::vector<JournalEntry>& entries, bool closed = true) {
  std::string bytes = EncodeHead(Head());
  for (const JournalEntry& e : entries) bytes += EncodeEntry(e);
  if (closed) bytes += EncodeClosingMark(bytes, entries.size());
  return bytes;
}

TEST(UndoJournal, ReadsBackWhatWasWritten) {
  Journal journal;
  std::string error;
  ASSERT_TRUE(DecodeJournal(Bytes(Entries()), &journal, &error)) << error;
  const JournalHead& head = journal.head;
  EXPECT_EQ(head.kind, JournalKind::kUndo);
  EXPECT_EQ(head.started.year, 2026);
  EXPECT_EQ(head.started.second, 9);
  EXPECT_EQ(head.sequence, 41u);
  EXPECT_EQ(head.device, 0x0102030405060708ull);
  EXPECT_EQ(head.inode, 77u);
  EXPECT_EQ(head.game_dir, "/srv/bbs/lord/");
  EXPECT_EQ(head.player_path, "/srv/bbs/lord/PLAYER.DAT");
  EXPECT_EQ(head.undid_started.second, 1);
  EXPECT_EQ(head.undid_sequence, 40u);
  EXPECT_EQ(head.undid_name, "STATWRD-20261221-030001.UND");
  ASSERT_EQ(journal.entries.size(), 4u);
  EXPECT_EQ(journal.entries[1].offset, 8u);
  EXPECT_EQ(journal.entries[1].before, "wxyz");
  EXPECT_EQ(journal.entries[1].images, (std::vector<std::string>{"wxyY", "wXyY", "WXyY"}));
  EXPECT_TRUE(journal.closed);
  EXPECT_FALSE(journal.torn_tail);
  EXPECT_EQ(journal.damage, "");
  // The withdrawal of offset 0 leaves two records written.
  EXPECT_EQ(WrittenEntries(journal).size(), 2u);
}

// A crash can cut the file at any byte: every whole entry before the cut
// is read, a cut entry is dropped as torn, never taken as damage; only
// the whole file is closed.
TEST(UndoJournal, ACutAtEveryLengthKeepsTheWholeEntriesAndIsNeverWhole) {
  std::string whole = Bytes(Entries());
  size_t head_size = EncodeHead(Head()).size();
  std::vector<size_t> ends = {head_size};
  for (const JournalEntry& e : Entries()) ends.push_back(ends.back() + EncodeEntry(e).size());
  for (size_t cut = 0; cut <= whole.size(); ++cut) {
    Journal journal;
    std::string error;
    bool read = DecodeJournal(whole.substr(0, cut), &journal, &error);
    ASSERT_TRUE(read) << cut << ": " << error;
    EXPECT_EQ(journal.head_torn, cut < head_size) << cut;
    if (cut < head_size) {
      EXPECT_TRUE(journal.entries.empty()) << cut;
      continue;
    }
    size_t complete = 0;
    while (complete + 1 < ends.size() && ends[complete + 1] <= cut) ++complete;
    EXPECT_EQ(journal.entries.size(), complete) << cut;
    EXPECT_EQ(journal.closed, cut == whole.size()) << cut;
    EXPECT_EQ(journal.torn_tail, ends[complete] != cut && cut != whole.size()) << cut;
    EXPECT_EQ(journal.damage, "") << cut;
  }
}

// One byte flipped anywhere: the journal is never read as whole and
// undamaged, and the reason names what failed.
TEST(UndoJournal, AByteFlippedAnywhereIsNeverTakenForAWholeJournal) {
  std::string whole = Bytes(Entries());
  for (size_t at = 0; at < whole.size(); ++at) {
    std::string bytes = whole;
    bytes[at] ^= 0x10;
    Journal journal;
    std::string error;
    if (!DecodeJournal(bytes, &journal, &error)) continue;  // the head
    EXPECT_FALSE(journal.closed && journal.damage.empty()) << at;
  }
  size_t head_size = EncodeHead(Head()).size();
  size_t second = head_size + EncodeEntry(Entries()[0]).size();
  size_t mark = whole.size() - 21;
  struct Case {
    const char* what;
    std::string bytes;
    size_t good_entries;
    std::string damage;
  } cases[] = {
      {"a record of entry 2",
       whole.substr(0, second + 10) + char(whole[second + 10] ^ 0x20) + whole.substr(second + 11),
       3, "entry 2 of 4 fails its checksum"},
      {"entry 2's count of images",
       whole.substr(0, second + 8) + char(9) + whole.substr(second + 9), 1,
       "entry 2 is damaged, and nothing after it can be read"},
      {"the mark's count", whole.substr(0, mark + 9) + char(3) + whole.substr(mark + 10), 4,
       "its closing mark counts 3 entries, the journal holds 4"},
      {"the mark's checksum", whole.substr(0, whole.size() - 1) + char(whole.back() ^ 1), 4,
       "its closing mark's checksum over the journal fails"},
      {"bytes after the mark", whole + "x", 4, "it goes on after its closing mark"},
      // Without a mark a bad last part is a crash's, not damage.
      {"the last entry of a journal without its mark",
       Bytes(Entries(), false).substr(0, mark - 1) + char(whole[mark - 1] ^ 1), 3, ""},
  };
  for (const Case& c : cases) {
    Journal journal;
    std::string error;
    ASSERT_TRUE(DecodeJournal(c.bytes, &journal, &error)) << c.what << ": " << error;
    EXPECT_EQ(journal.entries.size(), c.good_entries) << c.what;
    EXPECT_EQ(journal.damage, c.damage) << c.what;
    EXPECT_FALSE(journal.closed) << c.what;
  }
}

TEST(UndoJournal, AHeadThatIsNotOneOfThisFormatIsRefused) {
  std::string good = Bytes({});
  struct Case {
    size_t at;
    char value;
    std::string error;
  } cases[] = {
      {3, 'X', "not an undo journal"},
      // The earlier format is never applied: it has no closing mark.
      {7, '1',
       "it is in the format of an earlier statwrd (STWUNDO1), which cannot tell a finished run "
       "from one cut short, and is not applied"},
      {20, 'x', "its head is damaged"},
  };
  for (const Case& c : cases) {
    std::string bytes = good;
    bytes[c.at] = c.value;
    Journal journal;
    std::string error;
    EXPECT_FALSE(DecodeJournal(bytes, &journal, &error)) << c.at;
    EXPECT_EQ(error, c.error) << c.at;
  }
}

}  // namespace
}  // namespace warden
