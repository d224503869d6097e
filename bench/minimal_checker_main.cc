// The checker's required file operations and nothing else, for the
// benchmark to hold statwrd against. Exactly these, each by one system
// call on a name spelled as it is on disk (no case-insensitive lookup, no
// presence tests, no checks of what a file is):
//   the settings: lock, read, unlock; at the end lock, a new file written,
//     flushed and renamed into place, the directory flushed, unlock;
//   the log: its lock, the header lines, the total lines, the unlock;
//   the player file: its lock, the walk (one read of each 64 KB block),
//     the unlock;
//   the undo journal: at the first block with a record to be corrected,
//     undo/ made, the journal created, its head written and flushed, the
//     directory flushed; for each block with records to be corrected, their
//     entries appended in one write and flushed, before the block's first
//     record write (a write no journal covers on the disk is never made);
//   per record to be corrected: the record read afresh (one pread: it is
//     never written back from the read-ahead); per violation: the template's
//     lock and read (open, read, close), the mail's lock, append and
//     unlock, the template's unlock, one log line, the record write;
//   the news: lock, append, unlock.
// One console row per violation, buffered. Not a tool: it trusts its
// installation.
//
//   minimal-checker PROGRAM_DIR
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "checker/player_record.h"
#include "checker/undo_journal.h"
#include "settings/settings_record.h"

namespace {

using namespace warden;

void Lock(int dir, const char* name) {
  int fd = openat(dir, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd >= 0) close(fd);
}

void Flushed(int fd, const std::string& bytes) {
  if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) _exit(101);
  if (fsync(fd) != 0) _exit(101);
}

void Append(int fd, const std::string& line) {
  std::string out = line + "\r\n";
  if (write(fd, out.data(), out.size()) != static_cast<ssize_t>(out.size())) _exit(101);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  int prog = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  SettingsRecord settings;
  Lock(prog, "STATWRD.DAX");
  struct stat st;
  int fd = openat(prog, "STATWRD.DAT", O_RDONLY | O_CLOEXEC);
  if (pread(fd, settings.bytes.data(), kSettingsSize, 0) != kSettingsSize) return 100;
  close(fd);
  unlinkat(prog, "STATWRD.DAX", 0);
  int game = open(settings.GameDir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int logs = open(settings.LogPath().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  Lock(logs, "STATWRD.LOX");
  int log = openat(logs, "STATWRD.LOG", O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  for (int i = 0; i < 6; ++i) Append(log, std::string(79, '-'));
  Lock(game, "PLAYER.DAX");
  int players = openat(game, "PLAYER.DAT", O_RDWR | O_CLOEXEC);
  fstat(players, &st);
  long records = st.st_size / kPlayerRecordSize;
  const long kBlock = 65536 / kPlayerRecordSize;
  static uint8_t block[kBlock * kPlayerRecordSize];
  long violations = 0;
  char row[160];
  int journal = -1;
  for (long first = 0; first < records; first += kBlock) {
    ssize_t got = pread(players, block, sizeof block, first * kPlayerRecordSize);
    long in_block = got / kPlayerRecordSize;
    // The block's journal entries: each record to be corrected, with the
    // image of each of its writes.
    std::string entries;
    for (long i = 0; i < in_block; ++i) {
      PlayerRecord player;
      memcpy(player.bytes.data(), block + i * kPlayerRecordSize, kPlayerRecordSize);
      int level = player.Level() < 1 ? 1 : player.Level() > kLevels ? kLevels : player.Level();
      JournalEntry entry;
      entry.offset = static_cast<uint64_t>(first + i) * kPlayerRecordSize;
      entry.before.assign(reinterpret_cast<const char*>(player.bytes.data()), kPlayerRecordSize);
      for (int s = 0; s < kStatisticCount; ++s) {
        Statistic statistic = static_cast<Statistic>(s);
        int16_t maximum = settings.Limit(level, ColumnOf(statistic));
        if (player.Get(statistic) <= maximum || settings.CheckFlag(statistic) != 1) continue;
        player.Set(statistic, maximum);
        entry.images.emplace_back(reinterpret_cast<const char*>(player.bytes.data()),
                                  kPlayerRecordSize);
      }
      if (!entry.images.empty()) entries += EncodeEntry(entry);
    }
    if (!entries.empty()) {
      if (journal < 0) {
        mkdirat(prog, "undo", 0777);
        int undo = openat(prog, "undo", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        journal = openat(undo, "STATWRD-bench.UND",
                         O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0666);
        if (journal < 0) return 5;
        fsync(undo);
        JournalHead head;
        head.record_size = kPlayerRecordSize;
        head.size = static_cast<uint64_t>(st.st_size);
        Flushed(journal, EncodeHead(head));
        close(undo);
      }
      Flushed(journal, entries);
    }
    for (long i = 0; i < in_block; ++i) {
      PlayerRecord player;
      memcpy(player.bytes.data(), block + i * kPlayerRecordSize, kPlayerRecordSize);
      int level = player.Level() < 1 ? 1 : player.Level() > kLevels ? kLevels : player.Level();
      bool fresh = false;  // one fresh read for a record, however many are lowered
      for (int s = 0; s < kStatisticCount; ++s) {
        Statistic statistic = static_cast<Statistic>(s);
        int16_t value = player.Get(statistic), maximum = settings.Limit(level, ColumnOf(statistic));
        if (value <= maximum || settings.CheckFlag(statistic) != 1) continue;
        long index = first + i;
        int n =
            snprintf(row, sizeof row, " PN#: %3ld NAME: %20s LEVEL: %2d MAX: %5d ALLOWED: %5d\n",
                     index, "", level, value, maximum);
        fwrite(row, 1, n, stdout);  // buffered, as statwrd writes its console
        // The record afresh; the warning: the template's lock and read,
        // the mail's lock and append, the releases.
        if (!fresh && pread(players, player.bytes.data(), kPlayerRecordSize,
                            index * kPlayerRecordSize) != kPlayerRecordSize)
          return 100;
        fresh = true;
        player.Set(statistic, maximum);
        Lock(prog, "WARNMSG.DAX");
        char text[4096];
        int t = openat(prog, "WARNMSG.DAT", O_RDONLY | O_CLOEXEC);
        ssize_t size = pread(t, text, sizeof text, 0);
        close(t);
        std::string mail_lock = "MAIL" + std::to_string(index) + ".DAX";
        std::string mail_name = "mail" + std::to_string(index) + ".dat";
        Lock(game, mail_lock.c_str());
        int mail = openat(game, mail_name.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
        Append(mail, std::string(text, size > 2 ? size - 2 : 0));
        close(mail);
        unlinkat(game, mail_lock.c_str(), 0);
        unlinkat(prog, "WARNMSG.DAX", 0);
        Append(log, std::string(row, n - 1));
        if (pwrite(players, player.bytes.data(), kPlayerRecordSize, index * kPlayerRecordSize) !=
            kPlayerRecordSize)
          return 101;
        ++violations;
      }
    }
  }
  if (journal >= 0) close(journal);
  for (int i = 0; i < 3; ++i) Append(log, std::string(79, '-'));
  close(log);
  unlinkat(logs, "STATWRD.LOX", 0);
  Lock(game, "LOGNOW.TXX");
  int news = openat(game, "LOGNOW.TXT", O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  Append(news, "news");
  close(news);
  unlinkat(game, "LOGNOW.TXX", 0);
  close(players);
  unlinkat(game, "PLAYER.DAX", 0);
  // The settings saved as the checker saves them: a new file, flushed,
  // renamed into place, the directory flushed.
  Lock(prog, "STATWRD.DAX");
  int temp = openat(prog, ".STATWRD.DAT.bench", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (write(temp, settings.bytes.data(), kSettingsSize) != kSettingsSize) return 101;
  fsync(temp);
  close(temp);
  renameat(prog, ".STATWRD.DAT.bench", prog, "STATWRD.DAT");
  fsync(prog);
  unlinkat(prog, "STATWRD.DAX", 0);
  printf("Total Violations: %ld\n", violations);
  return 0;
}
