// The journal's format read back: whole, cut at every length, damaged in
// the middle; and the order of its file names.
#include "checker/undo_journal.h"

#include <gtest/gtest.h>

namespace warden {
namespace {

JournalHead Head() {
  JournalHead head;
  head.started = DateTime{2026, 12, 22, 2, 14, 5, 9};
  head.record_size = 4;  // small records keep the cut loop short
  head.device = 0x0102030405060708ull;
  head.inode = 77;
  head.size = 12;
  head.game_dir = "/srv/bbs/lord/";
  head.player_path = "/srv/bbs/lord/PLAYER.DAT";
  return head;
}

std::vector<JournalEntry> Entries() {
  return {{0, "abcd", {"abcD"}}, {8, "wxyz", {"wxyY", "wXyY", "WXyY"}}, {4, "1234", {"1230"}}};
}

std::string Bytes(const std::vector<JournalEntry>& entries) {
  std::string bytes = EncodeHead(Head());
  for (const JournalEntry& e : entries) bytes += EncodeEntry(e);
  return bytes;
}

TEST(UndoJournal, ReadsBackWhatWasWritten) {
  Journal journal;
  std::string error;
  ASSERT_TRUE(DecodeJournal(Bytes(Entries()), &journal, &error)) << error;
  const JournalHead& head = journal.head;
  EXPECT_EQ(head.started.year, 2026);
  EXPECT_EQ(head.started.second, 9);
  EXPECT_EQ(head.device, 0x0102030405060708ull);
  EXPECT_EQ(head.inode, 77u);
  EXPECT_EQ(head.game_dir, "/srv/bbs/lord/");
  EXPECT_EQ(head.player_path, "/srv/bbs/lord/PLAYER.DAT");
  ASSERT_EQ(journal.entries.size(), 3u);
  EXPECT_EQ(journal.entries[1].offset, 8u);
  EXPECT_EQ(journal.entries[1].before, "wxyz");
  EXPECT_EQ(journal.entries[1].images, (std::vector<std::string>{"wxyY", "wXyY", "WXyY"}));
  EXPECT_FALSE(journal.torn_tail);
  EXPECT_EQ(journal.damage, "");
}

// A crash can cut the file at any byte: every whole entry before the cut
// is read, a cut entry is dropped as torn, never taken as damage.
TEST(UndoJournal, ACutAtEveryLengthKeepsTheWholeEntries) {
  std::string whole = Bytes(Entries());
  size_t head_size = EncodeHead(Head()).size();
  std::vector<size_t> ends = {head_size};
  for (const JournalEntry& e : Entries()) ends.push_back(ends.back() + EncodeEntry(e).size());
  for (size_t cut = 0; cut <= whole.size(); ++cut) {
    Journal journal;
    std::string error;
    bool read = DecodeJournal(whole.substr(0, cut), &journal, &error);
    // Cut inside the head: a run killed as it began the journal, which
    // wrote nothing yet.
    if (cut < head_size) {
      EXPECT_TRUE(read) << cut << ": " << error;
      EXPECT_TRUE(journal.head_torn) << cut;
      EXPECT_TRUE(journal.entries.empty()) << cut;
      continue;
    }
    EXPECT_FALSE(journal.head_torn) << cut;
    ASSERT_TRUE(read) << cut << ": " << error;
    size_t complete = 0;
    while (complete + 1 < ends.size() && ends[complete + 1] <= cut) ++complete;
    EXPECT_EQ(journal.entries.size(), complete) << cut;
    EXPECT_EQ(journal.torn_tail, ends[complete] != cut) << cut;
    EXPECT_EQ(journal.damage, "") << cut;
  }
}

TEST(UndoJournal, ABadEntryWithMoreAfterItIsDamage) {
  std::string bytes = Bytes(Entries());
  size_t second = EncodeHead(Head()).size() + EncodeEntry(Entries()[0]).size();
  bytes[second + 10] ^= 0x20;  // inside the second entry's record
  Journal journal;
  std::string error;
  ASSERT_TRUE(DecodeJournal(bytes, &journal, &error));
  EXPECT_EQ(journal.entries.size(), 1u);
  EXPECT_EQ(journal.damage, "entry 2 is damaged");

  std::string head = Bytes({});
  head[3] ^= 1;
  EXPECT_FALSE(DecodeJournal(head, &journal, &error));
  EXPECT_EQ(error, "not an undo journal");
  head = Bytes({});
  head[20] ^= 1;
  EXPECT_FALSE(DecodeJournal(head, &journal, &error));
  EXPECT_EQ(error, "its head is damaged");
}

TEST(UndoJournal, NamesSortByTheRunsStartThenTheirNumber) {
  DateTime t{2026, 1, 5, 1, 9, 5, 3};
  EXPECT_EQ(JournalFileName(t, 1), "STATWRD-20260105-090503.UND");
  EXPECT_EQ(JournalFileName(t, 2), "STATWRD-20260105-090503-2.UND");
  // Oldest first.
  const char* const ordered[] = {"STATWRD-20251231-235959.UND", "statwrd-20260105-090503.und",
                                 "STATWRD-20260105-090503-2.UND", "STATWRD-20260105-090503-10.UND",
                                 "STATWRD-20260105-090504.UND"};
  for (size_t i = 1; i < std::size(ordered); ++i)
    EXPECT_LT(JournalOrderKey(ordered[i - 1]), JournalOrderKey(ordered[i])) << ordered[i];
  for (const char* other :
       {"STATWRD-2026010-090503.UND", "STATWRD-20260105-09050x.UND", "STATWRD-20260105-090503.UNX",
        "STATWRD-20260105-090503-.UND", "STATWRD-20260105-090503_2.UND", "NOTES.UND"})
    EXPECT_EQ(JournalOrderKey(other), "") << other;
}

}  // namespace
}  // namespace warden
