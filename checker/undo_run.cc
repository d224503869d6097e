#include "checker/undo_run.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "checker/layout_check.h"
#include "checker/player_record.h"
#include "checker/record_undo.h"
#include "checker/run_dirs.h"
#include "checker/table_text.h"
#include "checker/undo_journal.h"
#include "checker/violation_log.h"
#include "console/pc_colours.h"
#include "host/halt.h"
#include "host/shared_install.h"
#include "host/shown_text.h"
#include "platform/platform.h"
#include "settings/settings_file.h"
#include "support/color_text.h"
#include "support/locks.h"

namespace warden {

namespace {

// The records an undo reads, journals with one flush, then writes: as a
// run's read-ahead block.
constexpr size_t kUndoGroup = 277;

// What became of one record the journal's program wrote.
struct Outcome {
  enum Kind { kPutBack, kAsBefore, kChanged, kGone, kOtherPlayer } kind;
  long record;
  std::string name;             // the player's, from before the run
  std::vector<Statistic> kept;  // kChanged, or kPutBack with some kept
  bool kept_any() const {
    return kind == kChanged || kind == kGone || kind == kOtherPlayer || !kept.empty();
  }
};

// Month first, with only the year left unpadded: 12/22/2026 14:05:09.
std::string DateText(const DateTime& t) {
  return TwoDigits(static_cast<uint16_t>(t.month)) + "/" + TwoDigits(static_cast<uint16_t>(t.day)) +
         "/" + std::to_string(t.year) + " " + TwoDigits(static_cast<uint16_t>(t.hour)) + ":" +
         TwoDigits(static_cast<uint16_t>(t.minute)) + ":" +
         TwoDigits(static_cast<uint16_t>(t.second));
}

// As the table shows it: colour codes gone, every byte a glyph on the
// console (the log makes a control byte "?").
std::string PlayerName(const std::string& record) {
  return StripColorCodes(
      GetCounted(reinterpret_cast<const uint8_t*>(record.data()) + kNameOffset, 20));
}

// The journal's name without ".UND", as --list shows it and RUN takes it.
std::string RunName(const std::string& file_name) {
  // Cuts four characters whatever they are, so it expects a journal's file name and not a name
  // already shortened.
  return file_name.substr(0, file_name.size() - 4);
}

// Does not return, so a caller that holds a lock has to give it up first, as Undo does when the
// player file will not open.
[[noreturn]] void Fail(Platform& p, const std::string& console, const std::string& error) {
  p.Write("  ");
  p.WriteGlyphs(console);
  p.WriteLn();
  p.ErrorLine(error);
  p.Stop();
}

// Only exactly 1 takes the singular; zero reads "0 records".
std::string Plural(long n, const char* one, const char* many) {
  return GroupedNumber(n) + " " + (n == 1 ? one : many);
}

std::string Labels(const std::vector<Statistic>& statistics) {
  std::string text;
  for (Statistic s : statistics)
    text += (text.empty() ? "" : ", ") + std::string(StatisticWords(s));
  return text;
}

// How --list and the refusals name a journal's owner.
std::string OwnerText(uint32_t owner) { return owner == 0 ? "root" : "user " + UserName(owner); }

// The journal read whole; *error says why it cannot be used at all.
bool ReadJournal(Platform& p, const std::string& path, FileInfo* info, Journal* journal,
                 std::string* error) {
  std::string bytes;
  if (Untested(p.files, [&] { bytes = p.files.ReadWhole(path, info); }) != 0) {
    *error = FailureText(p.files.last_failure());
    return false;
  }
  if (!DecodeJournal(bytes, journal, error)) return false;
  if (!journal->head_torn && journal->head.record_size != kPlayerRecordSize) {
    *error = "its records are not of 236 bytes";
    return false;
  }
  return true;
}

// Whether a trusted undo's journal, whole and not itself undone, names the
// journal file. depth bounds a chain of undos of undos.
bool Undone(Platform& p, const std::string& program_dir, const std::vector<JournalFile>& files,
            const JournalTrust& trust, const JournalFile& file, std::string* by, size_t depth = 0) {
  if (!file.head_read || depth > files.size()) return false;
  for (const JournalFile& undo : files) {
    if (!trust.Trusts(undo) || !undo.head_read || !SameRun(file.head, undo.head) ||
        UpperName(undo.head.undid_name) != UpperName(file.name))
      continue;
    FileInfo info;
    Journal journal;
    std::string error;
    // An undo stopped before it ended put back only a part: it does not count.
    if (!ReadJournal(p, JournalDir(program_dir) + undo.name, &info, &journal, &error) ||
        !journal.closed || !trust.Trusts({undo.name, info.owner, true, true, {}, {}}))
      continue;
    std::string ignored;
    if (Undone(p, program_dir, files, trust, undo, &ignored, depth + 1)) continue;
    *by = undo.name;
    return true;
  }
  return false;
}

// "Morgana, Galahad, Mordred and 12 more": the players of the records a
// journal's program wrote, in the order it wrote them.
std::string FirstNames(const std::vector<JournalEntry>& written) {
  constexpr size_t kNamed = 3;
  std::string text;
  size_t named = std::min(written.size(), kNamed);
  for (size_t i = 0; i < named; ++i) {
    const char* between = i == 0 ? "" : i + 1 == named && written.size() == named ? " and " : ", ";
    text += between + PlayerName(written[i].before);
  }
  if (written.size() > kNamed)
    text += " and " + GroupedNumber(static_cast<long>(written.size() - kNamed)) + " more";
  return text;
}

// What a journal's program did, for --undo --list and --last: when it
// started, who ran it (the journal's owner), how it ended, the records and
// violations, and the first players it cut. *finished: it ended (its
// closing mark), whether or not it was undone since.
std::string RunStory(Platform& p, const std::string& program_dir,
                     const std::vector<JournalFile>& files, const JournalTrust& trust,
                     const JournalFile& file, uint32_t owner, const Journal& journal,
                     bool* finished) {
  std::vector<JournalEntry> written = WrittenEntries(journal);
  long violations = 0;
  for (const JournalEntry& entry : written) violations += static_cast<long>(entry.images.size());
  *finished = journal.closed && journal.damage.empty();
  std::string ended = !journal.damage.empty() ? "damaged (" + journal.damage + ")"
                      : journal.closed        ? "finished"
                                              : "stopped before its end";
  std::string by;
  if (Undone(p, program_dir, files, trust, file, &by)) {
    ended += ", undone";
    for (const JournalFile& undo : files)
      if (undo.name == by && undo.head_read) ended += " on " + DateText(undo.head.started);
    ended += " by " + RunName(by);
  }
  std::string text =
      DateText(journal.head.started) + " by " + UserName(owner) + ", " + ended + ": ";
  std::string path = ShownAsGlyphs(journal.head.player_path);
  std::string records = Plural(static_cast<long>(written.size()), "record", "records");
  if (journal.head.kind == JournalKind::kUndo)
    return text + "undo of " + RunName(journal.head.undid_name) + ", " + records + " put back in " +
           path;
  text += records + ", " + Plural(violations, "violation", "violations") + " in " + path;
  if (!written.empty()) text += "; cut " + FirstNames(written);
  return text;
}

void ListJournalsOf(Platform& p, const std::string& program_dir) {
  std::string dir = JournalDir(program_dir);
  std::vector<JournalFile> files = ListJournals(p, program_dir);
  if (files.empty()) {
    p.WriteLn("No undo journals in " + ShownAsGlyphs(dir) +
              ": no run has changed the player file yet.");
    return;
  }
  p.WriteLn("Undo journals in " + ShownAsGlyphs(dir) +
            ", newest first (statwrd --undo N takes run N back):");
  JournalTrust trust = OwnTrust();
  for (size_t i = 0; i < files.size(); ++i) {
    const JournalFile& file = files[i];
    std::string line = PadNumber(static_cast<long>(i + 1), 3) + "  " + RunName(file.name) + "  ";
    Journal journal;
    FileInfo info;
    std::string error;
    if (!file.regular || !file.head_read) {
      line += "not applied: " + file.problem;
    } else if (!ReadJournal(p, dir + file.name, &info, &journal, &error)) {
      line += "not applied: " + error;
    } else {
      bool finished = false;
      line += RunStory(p, program_dir, files, trust, file, info.owner, journal, &finished);
    }
    if (file.regular && !trust.Trusts(file))
      line += "  (applied only with --from " + UserName(file.owner) + ")";
    p.WriteGlyphs(line);
    p.WriteLn();
  }
}

// statwrd --last: the newest run, and the date STATWRD.DAT holds. A run
// that corrects nothing leaves no journal, but its end stamps the date
// into the settings: a stored date of a later day than the newest run
// journal's start is such a run, finished. (A run that stops before it
// corrects anything leaves neither, so the line tells of the run before
// it.) Every run journal counts, whoever owns it: the nightly job's are
// the system user's.
void TellLastRun(Platform& p, const SettingsRecord& settings) {
  std::string program_dir = settings.ProgramDir();
  std::vector<JournalFile> files = ListJournals(p, program_dir);
  JournalTrust trust = OwnTrust();
  int year = settings.LastRunYear(), month = settings.LastRunMonth(), day = settings.LastRunDay();
  bool dated = year != 0;
  std::string date = TwoDigits(static_cast<uint16_t>(month)) + "/" +
                     TwoDigits(static_cast<uint16_t>(day)) + "/" + std::to_string(year);
  auto day_number = [](int y, int m, int d) { return (y * 100 + m) * 100 + d; };
  std::string settings_text =
      dated ? "; STATWRD.DAT: last run " + date : "; STATWRD.DAT holds no run date";
  const JournalFile* newest = nullptr;
  for (const JournalFile& file : files) {
    if (file.regular && file.head_read && file.head.kind == JournalKind::kRun) {
      newest = &file;
      break;
    }
  }
  std::string line;
  bool finished = false;
  if (newest && !(dated && day_number(year, month, day) > day_number(newest->head.started.year,
                                                                     newest->head.started.month,
                                                                     newest->head.started.day))) {
    Journal journal;
    FileInfo info;
    std::string error;
    line = "Last run: " + RunName(newest->name) + " ";
    if (ReadJournal(p, JournalDir(program_dir) + newest->name, &info, &journal, &error))
      line += RunStory(p, program_dir, files, trust, *newest, info.owner, journal, &finished);
    else line += "cannot be told: " + error;
  } else if (dated) {
    finished = true;
    line = "Last run: " + date + ", finished: nothing corrected (no undo journal of it)";
  } else {
    line = "Last run: none yet (no undo journal, and STATWRD.DAT holds no run date)";
  }
  p.WriteGlyphs(line + settings_text);
  p.WriteLn();
  if (!finished) p.NoteFailure();
}

// The journal RUN names, in files.
const JournalFile& PickJournal(Platform& p, const std::string& program_dir,
                               const std::vector<JournalFile>& files, const JournalTrust& trust,
                               const std::string& run) {
  std::string dir = ShownAsGlyphs(JournalDir(program_dir));
  if (files.empty())
    Fail(p, "There is no run to undo: " + dir + " holds no journal.",
         "no run to undo: " + dir + " holds no undo journal");
  if (run.empty()) {
    // The last run: the newest trusted journal of a run (an undo is undone
    // only when named).
    for (const JournalFile& file : files)
      if (trust.Trusts(file) && file.head_read && file.head.kind == JournalKind::kRun) return file;
    // None reads as a run's: the newest of ours that does not read, so that
    // the refusal says why.
    for (const JournalFile& file : files)
      if (trust.Trusts(file) && !file.head_read) return file;
    Fail(p, "There is no run of yours or root's to undo in " + dir + ".",
         "no run to undo: " + dir +
             " holds no journal of a run of yours or root's (statwrd --undo --list shows them)");
  }
  bool number = run.find_first_not_of("0123456789") == std::string::npos && run.size() < 4;
  if (number) {
    size_t n = std::stoul(run);
    if (n >= 1 && n <= files.size()) return files[n - 1];
  } else {
    std::string wanted = UpperName(run.substr(run.find_last_of("/\\") + 1));
    if (wanted.size() < 4 || wanted.compare(wanted.size() - 4, 4, ".UND") != 0) wanted += ".UND";
    for (const JournalFile& file : files)
      if (UpperName(file.name) == wanted) return file;
  }
  Fail(p, "There is no run " + ShownAsGlyphs(run) + " to undo in " + dir + ".",
       "no undo journal " + ShownAsGlyphs(run) + " in " + dir +
           " (statwrd --undo --list shows them)");
}

// A line of the log's box: text between the two vertical lines, 79 wide.
std::string BoxLine(const std::string& text) {
  // Two characters in front, padding to 78, then the closing line makes 79: a text of 30 gets 46
  // spaces. A text over 76 is not cut but pushes the right edge out.
  std::string line = "\xB3 " + text;
  if (line.size() < 78) line += std::string(78 - line.size(), ' ');
  return line + "\xB3";
}

const char* WhatBecame(const Outcome& o, bool dry) {
  switch (o.kind) {
    case Outcome::kPutBack: return dry ? "would be put back" : "put back";
    case Outcome::kChanged: return "kept: changed since the run";
    case Outcome::kGone: return "kept: no longer in the file";
    case Outcome::kOtherPlayer: return "kept: another player's record now";
    case Outcome::kAsBefore: break;
  }
  return "";
}

// The outcome's line after the name: what became of it, and the
// statistics kept.
std::string OutcomeText(const Outcome& o, bool dry) {
  std::string text = WhatBecame(o, dry);
  if (!o.kept.empty())
    text += (o.kind == Outcome::kPutBack ? "; kept, changed since the run: " : " (") +
            Labels(o.kept) + (o.kind == Outcome::kPutBack ? "" : ")");
  return text;
}

void LogUndo(Platform& p, const SettingsRecord& settings, const std::string& journal_name,
             const Journal& journal, const std::vector<Outcome>& outcomes, long put_back, long kept,
             long as_before) {
  std::string name = settings.LogPath() + "STATWRD.LOG";
  LockFile(p, name, false);
  DosFile log;
  p.files.AppendText(log, name);
  auto line = [&](const std::string& text) {
    std::string shown = text;
    for (char& c : shown)
      if (static_cast<unsigned char>(c) < 32) c = '?';
    p.files.WriteLine(log, shown);
  };
  line(TopFrame());
  line(LogDateLine(p.clock.Now()));
  line(BottomFrame());
  line(TopFrame());
  line(BoxLine(std::string(journal.head.kind == JournalKind::kUndo ? "UNDO OF THE UNDO OF "
                                                                   : "UNDO OF THE RUN OF ") +
               DateText(journal.head.started) + ": " + journal_name));
  line(BottomFrame());
  for (const Outcome& o : outcomes) {
    if (o.kind == Outcome::kAsBefore) continue;
    std::string what = UpperCase(OutcomeText(o, false));
    line(" \xB3PN#: " + PadNumber(o.record, 3) + "\xB3NAME: " + PadText(o.name, 20) + "\xB3" +
         what);
  }
  line(TopFrame());
  line(BoxLine("Put back: " + std::to_string(put_back) + "  Kept: " + std::to_string(kept) +
               "  As before already: " + std::to_string(as_before)));
  line(BoxLine("The warning mail and the news of the run are not taken back."));
  line(BottomFrame());
  p.files.Close(log);
  UnlockFile(p, name);
}

// The refusals before anything is opened: a journal not trusted, not
// readable, damaged (without --partial), or of a run undone already.
// Returns false when there is nothing to do (undone already).
bool MayApply(Platform& p, const std::string& program_dir, const std::vector<JournalFile>& files,
              const JournalTrust& trust, const JournalFile& picked, const UndoRequest& request,
              Journal* journal) {
  std::string path = ShownAsGlyphs(JournalDir(program_dir) + picked.name);
  FileInfo info;
  std::string error;
  bool read = picked.regular &&
              ReadJournal(p, JournalDir(program_dir) + picked.name, &info, journal, &error);
  // The owner of the file as this very open found it.
  JournalFile opened = picked;
  opened.owner = read ? info.owner : picked.owner;
  if (!picked.regular || !trust.Trusts(opened)) {
    if (!picked.regular)
      Fail(p, "The journal " + path + " is not applied: " + picked.problem + ".",
           path + " is not applied: " + picked.problem);
    std::string owner = UserName(opened.owner);
    Fail(p,
         "The journal " + path + " is " + OwnerText(opened.owner) +
             "'s, not yours or root's: it is not applied.",
         path + " belongs to " + OwnerText(opened.owner) +
             ", not to you or root: not applied (statwrd --undo --from " + owner +
             " applies it, if the runs of " + owner + " are to be trusted)");
  }
  if (!read)
    Fail(p, "The journal " + path + " cannot be used: " + error + ".",
         path + " is not an undo journal this statwrd applies: " + error);
  if (journal->head_torn)
    Fail(p, "The journal " + path + " ends inside its head: nothing is put back.",
         path + " ends inside its head, so it tells nothing of its run: nothing put back");
  std::string by;
  if (Undone(p, program_dir, files, trust, picked, &by)) {
    p.WriteGlyphs("The run of " + DateText(journal->head.started) + " (" + RunName(picked.name) +
                  ") was undone already by " + RunName(by) + ": nothing is put back.");
    p.WriteLn();
    return false;
  }
  if (!journal->damage.empty() && !request.partial)
    Fail(p,
         "The journal " + path + " is damaged (" + journal->damage +
             "): nothing is put back. statwrd --undo --partial puts back what it holds "
             "whole.",
         path + ": " + journal->damage +
             "; nothing put back (--partial puts back its good entries)");
  return true;
}

// The player file of the settings, which must be the journal's: its
// GameDir and its identity. Opened under its lock (a dry run: without).
void OpenPlayerFile(Platform& p, const SettingsRecord& settings, const Journal& journal,
                    const std::string& journal_path, bool dry, DosFile* players) {
  const std::string& game_dir = settings.GameDir();
  std::string path = ShownAsGlyphs(journal_path);
  if (journal.head.game_dir != game_dir)
    Fail(p,
         "The journal " + path + " is of the game directory " +
             ShownAsGlyphs(journal.head.game_dir) + ", not of " + ShownAsGlyphs(game_dir) +
             " that the settings name: it is not applied.",
         path + " names the game directory " + ShownAsGlyphs(journal.head.game_dir) + ", not " +
             ShownAsGlyphs(game_dir) + " of the settings: not applied");
  std::string lock_name = game_dir + "player.dat";
  std::vector<std::string> dirs = {lock_name};
  if (settings.LogEnabled() != 0) dirs.push_back(settings.LogPath() + "STATWRD.LOG");
  HoldRunDirectories(p, dirs);
  if (dry) RequireFile(p, lock_name);
  else LockFile(p, lock_name, true);
  if (Untested(p.files, [&] {
        p.files.OpenRecords(*players, game_dir + "PLAYER.DAT", kPlayerRecordSize, !dry);
      }) != 0) {
    if (!dry) UnlockFile(p, lock_name);
    Fail(p, "The File: " + ShownAsGlyphs(lock_name) + " could not be opened.",
         "cannot open " + ShownAsGlyphs(p.files.last_failure().path) + " to undo the run");
  }
  FileInfo now = p.files.Identity(*players);
  if (now.device == journal.head.device && now.inode == journal.head.inode) return;
  std::string file = ShownAsGlyphs(players->path);
  p.files.Close(*players);
  if (!dry) UnlockFile(p, lock_name);
  Fail(p, "The journal " + path + " is of another file than " + file + ": it is not applied.",
       path + " was written to the player file of device " + std::to_string(journal.head.device) +
           ", inode " + std::to_string(journal.head.inode) + "; " + file + " is device " +
           std::to_string(now.device) + ", inode " + std::to_string(now.inode) +
           " (replaced since): not applied");
}

// One record to write, planned from a fresh read.
struct Planned {
  size_t outcome;  // its place in outcomes
  const JournalEntry* entry;
  std::string now;  // the record as read
  RecordUndo undo;
};

std::string ReadFresh(Platform& p, DosFile& players, long record) {
  PlayerRecord current;
  p.files.Seek(players, record);
  p.files.ReadRecordFresh(players, current.bytes.data());
  return std::string(reinterpret_cast<const char*>(current.bytes.data()), kPlayerRecordSize);
}

Outcome OutcomeOf(const RecordUndo& undo, long record, const std::string& name) {
  Outcome o{Outcome::kAsBefore, record, name, undo.kept};
  if (undo.another_player) o.kind = Outcome::kOtherPlayer;
  else if (undo.changed()) o.kind = Outcome::kPutBack;
  else if (!undo.kept.empty()) o.kind = Outcome::kChanged;
  return o;
}

JournalEntry UndoEntry(uint64_t offset, const std::string& now, const std::string& record) {
  return JournalEntry{offset, now, {record}};
}

// Puts back what the entries say, a group at a time: each record read
// afresh and planned, the group's entries journaled with one flush, then
// each record read afresh again right before it is written (a write of the
// game's in between is planned anew, never overwritten).
void PutBack(Platform& p, DosFile& players, const std::vector<JournalEntry>& written,
             JournalWriter* writer, std::vector<Outcome>* outcomes) {
  long records = p.files.RecordCount(players);
  for (size_t first = 0; first < written.size(); first += kUndoGroup) {
    size_t end = std::min(written.size(), first + kUndoGroup);
    std::vector<Planned> plans;
    for (size_t i = first; i < end; ++i) {
      const JournalEntry& entry = written[i];
      long record = static_cast<long>(entry.offset / kPlayerRecordSize);
      std::string name = PlayerName(entry.before);
      if (entry.offset % kPlayerRecordSize != 0 || record >= records) {
        outcomes->push_back({Outcome::kGone, record, name, {}});
        continue;
      }
      std::string now = ReadFresh(p, players, record);
      RecordUndo undo = UndoRecord(entry.before, entry.images.back(), now);
      outcomes->push_back(OutcomeOf(undo, record, name));
      if (undo.changed()) plans.push_back({outcomes->size() - 1, &entry, now, undo});
    }
    if (!writer || plans.empty()) continue;
    std::vector<JournalEntry> entries;
    entries.reserve(plans.size());
    for (const Planned& plan : plans)
      entries.push_back(UndoEntry(plan.entry->offset, plan.now, plan.undo.record));
    writer->Cover(entries);
    for (Planned& plan : plans) {
      Outcome& outcome = (*outcomes)[plan.outcome];
      std::string now = ReadFresh(p, players, outcome.record);
      if (now != plan.now) {
        RecordUndo undo = UndoRecord(plan.entry->before, plan.entry->images.back(), now);
        outcome = OutcomeOf(undo, outcome.record, outcome.name);
        if (!undo.changed()) {
          writer->Withdraw(plan.entry->offset);
          continue;
        }
        writer->Cover({UndoEntry(plan.entry->offset, now, undo.record)});
        plan.undo = undo;
      }
      p.files.Seek(players, outcome.record);
      p.files.WriteRecord(players, reinterpret_cast<const uint8_t*>(plan.undo.record.data()));
      writer->Wrote();
    }
  }
}

void Undo(Platform& p, const SettingsRecord& settings, const UndoRequest& request) {
  std::string program_dir = settings.ProgramDir();
  JournalTrust trust = OwnTrust();
  if (!request.from.empty()) {
    if (!FindUser(request.from, &trust.from))
      Fail(p, "There is no user " + ShownAsGlyphs(request.from) + ".",
           "--from " + ShownAsGlyphs(request.from) + ": no such user");
    trust.from_given = true;
  }
  std::vector<JournalFile> files = ListJournals(p, program_dir);
  const JournalFile& picked = PickJournal(p, program_dir, files, trust, request.run);
  std::string journal_path = JournalDir(program_dir) + picked.name;
  Journal journal;
  if (!MayApply(p, program_dir, files, trust, picked, request, &journal)) return;

  bool dry = request.dry_run;
  if (dry) {
    p.TextColor(kYellow);
    p.WriteLn("DRY RUN: nothing is changed. Below is what an undo would do.");
    p.TextColor(kLightGray);
  }
  bool of_undo = journal.head.kind == JournalKind::kUndo;
  p.WriteGlyphs(std::string(of_undo ? "Undo of the undo of " : "Undo of the run of ") +
                DateText(journal.head.started) + ": " + ShownAsGlyphs(journal_path));
  p.WriteLn();

  DosFile players;
  OpenPlayerFile(p, settings, journal, journal_path, dry, &players);
  std::string player_path = ShownAsGlyphs(players.path);
  std::vector<JournalEntry> written = WrittenEntries(journal);
  p.WriteGlyphs("  Player file: " + player_path + " (" +
                Plural(static_cast<long>(written.size()), "record", "records") +
                " written by the " + (of_undo ? "undo" : "run") + ")");
  p.WriteLn();

  // What this undo writes, journaled first: it can be undone in turn, and
  // names the journal it undid.
  std::unique_ptr<JournalWriter> writer;
  if (!dry) {
    writer = std::make_unique<JournalWriter>(p, program_dir);
    JournalHead& head = writer->head;
    FileInfo identity = p.files.Identity(players);
    head.kind = JournalKind::kUndo;
    head.started = p.clock.Now();
    head.record_size = kPlayerRecordSize;
    head.device = identity.device;
    head.inode = identity.inode;
    head.size = identity.size;
    head.game_dir = settings.GameDir();
    head.player_path = players.path;
    head.undid_started = journal.head.started;
    head.undid_sequence = journal.head.sequence;
    head.undid_name = picked.name;
  }
  std::vector<Outcome> outcomes;
  try {
    PutBack(p, players, written, writer.get(), &outcomes);
  } catch (const Halt&) {
    // Without its closing mark it does not count as an undo of the run,
    // which can then be undone again; what it wrote is in it.
    if (writer && !writer->wrote()) writer->Discard();
    throw;
  }
  p.files.Close(players);
  if (writer && writer->wrote()) writer->Close();
  else if (writer) writer->Discard();

  long put_back = 0, kept_count = 0, as_before = 0;
  std::vector<long> kept;
  for (const Outcome& o : outcomes) {
    put_back += o.kind == Outcome::kPutBack;
    as_before += o.kind == Outcome::kAsBefore;
    if (o.kept_any()) kept.push_back(o.record);
    if (o.kind == Outcome::kAsBefore) continue;
    p.WriteGlyphs("  PN#: " + PadNumber(o.record, 3) + "  NAME: " + PadText(o.name, 20) + "  " +
                  OutcomeText(o, dry));
    p.WriteLn();
  }
  kept_count = static_cast<long>(kept.size());
  p.WriteLn(std::string("  ") + (dry ? "Would put back " : "Put back ") +
            Plural(put_back, "record", "records") + ", kept " + GroupedNumber(kept_count) + ", " +
            GroupedNumber(as_before) + " already as before the " + (of_undo ? "undo." : "run."));
  p.WriteLn("  The warning mail and the news that the run sent are not taken back.");
  p.files.CheckHeldDirectories();
  if (!dry && settings.LogEnabled() != 0)
    LogUndo(p, settings, picked.name, journal, outcomes, put_back, kept_count, as_before);
  if (!dry) UnlockFile(p, settings.GameDir() + "PLAYER.DAT");

  if (!kept.empty()) {
    std::string numbers;
    for (size_t i = 0; i < kept.size() && i < 10; ++i)
      numbers += (i ? ", " : "") + std::to_string(kept[i]);
    if (kept.size() > 10) numbers += ", ...";
    bool one = kept.size() == 1;
    p.ErrorLine(Plural(kept_count, "record", "records") + " of " + player_path +
                (dry   ? " would be"
                 : one ? " was"
                       : " were") +
                " kept as " + (one ? "it is" : "they are") +
                " (changed since the run, or gone): PN# " + numbers);
    p.NoteFailure();
  }
  std::string shown_path = ShownAsGlyphs(journal_path);
  if (!journal.damage.empty()) {
    p.WriteGlyphs("  The journal is damaged (" + journal.damage + "): only its good entries were " +
                  (dry ? "looked at." : "put back."));
    p.WriteLn();
    p.ErrorLine(shown_path + ": " + journal.damage +
                "; only its good entries were used (--partial)");
    p.NoteFailure();
  } else if (!journal.closed) {
    p.WriteLn(
        "  The journal ends early, without its closing mark: its program was stopped (or the "
        "file cut short). Its whole entries cover every record it wrote.");
    p.ErrorLine(shown_path + " ends early (no closing mark): its program was stopped; its " +
                Plural(static_cast<long>(journal.entries.size()), "whole entry", "whole entries") +
                " were used");
    p.NoteFailure();
  }
}

}  // namespace

int RunLast(Platform& p) {
  return p.Run("statwrd", [&] {
    SettingsRecord settings;
    InitProgramDir(p, settings);
    LoadSettings(p, settings, false);
    TellLastRun(p, settings);
  });
}

int RunUndo(Platform& p, const UndoRequest& request) {
  return p.Run("statwrd", [&] {
    p.files.HoldDirectories();
    SettingsRecord settings;
    InitProgramDir(p, settings);
    if (request.list) {
      ListJournalsOf(p, settings.ProgramDir());
      return;
    }
    // The settings name the player file a journal must be of, and the log.
    LoadSettings(p, settings, !request.dry_run);
    Undo(p, settings, request);
  });
}

}  // namespace warden
