#include "checker/undo_run.h"

#include <cstring>
#include <vector>

#include "checker/layout_check.h"
#include "checker/player_record.h"
#include "checker/run_dirs.h"
#include "checker/table_text.h"
#include "checker/undo_journal.h"
#include "checker/violation_log.h"
#include "console/pc_colours.h"
#include "platform/platform.h"
#include "host/shown_text.h"
#include "settings/settings_file.h"
#include "support/color_text.h"
#include "support/locks.h"

namespace warden {

namespace {

// What became of one record the run wrote.
struct Outcome {
  enum Kind { kPutBack, kAsBefore, kChanged, kGone } kind;
  long record;
  std::string name;  // the player's, from before the run
};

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
  return file_name.substr(0, file_name.size() - 4);
}

[[noreturn]] void Fail(Platform& p, const std::string& console, const std::string& error) {
  p.Write("  ");
  p.WriteGlyphs(console);
  p.WriteLn();
  p.ErrorLine(error);
  p.Stop();
}

std::string Plural(long n, const char* one, const char* many) {
  return GroupedNumber(n) + " " + (n == 1 ? one : many);
}

void ListJournals(Platform& p, const std::string& program_dir) {
  std::string dir = JournalDir(program_dir);
  std::vector<std::string> names = JournalsNewestFirst(p, program_dir);
  if (names.empty()) {
    p.WriteLn("No undo journals in " + ShownText(dir) +
              ": no run has changed the player file yet.");
    return;
  }
  p.WriteLn("Undo journals in " + ShownText(dir) +
            ", newest first (statwrd --undo N takes run N back):");
  for (size_t i = 0; i < names.size(); ++i) {
    Journal journal;
    std::string error;
    std::string line = PadNumber(static_cast<long>(i + 1), 3) + "  " + RunName(names[i]) + "  ";
    if (!DecodeJournal(p.files.ReadWhole(dir + names[i]), &journal, &error)) {
      line += "not readable: " + error;
    } else if (journal.head_torn) {
      line += "begun only: the run was stopped before it wrote anything";
    } else {
      line +=
          DateText(journal.head.started) + "  " +
          PadText(Plural(static_cast<long>(WrittenEntries(journal).size()), "record", "records"),
                  12) +
          "  " + ShownText(journal.head.player_path);
      if (!journal.damage.empty()) line += "  (damaged: " + journal.damage + ")";
    }
    p.WriteGlyphs(line);
    p.WriteLn();
  }
}

// The journal RUN names, as a file name in the journals' directory.
std::string PickJournal(Platform& p, const std::string& program_dir, const std::string& run) {
  std::string dir = ShownText(JournalDir(program_dir));
  std::vector<std::string> names = JournalsNewestFirst(p, program_dir);
  if (names.empty())
    Fail(p, "There is no run to undo: " + dir + " holds no journal.",
         "no run to undo: " + dir + " holds no undo journal");
  if (run.empty()) return names.front();
  bool number = run.find_first_not_of("0123456789") == std::string::npos && run.size() < 4;
  if (number) {
    size_t n = std::stoul(run);
    if (n >= 1 && n <= names.size()) return names[n - 1];
  } else {
    std::string wanted = UpperName(run.substr(run.find_last_of("/\\") + 1));
    if (wanted.size() < 4 || wanted.compare(wanted.size() - 4, 4, ".UND") != 0) wanted += ".UND";
    for (const std::string& name : names)
      if (UpperName(name) == wanted) return name;
  }
  Fail(p, "There is no run " + ShownText(run) + " to undo in " + dir + ".",
       "no undo journal " + ShownText(run) + " in " + dir + " (statwrd --undo --list shows them)");
}

// A line of the log's box: text between the two vertical lines, 79 wide.
std::string BoxLine(const std::string& text) {
  std::string line = "\xB3 " + text;
  if (line.size() < 78) line += std::string(78 - line.size(), ' ');
  return line + "\xB3";
}

void LogUndo(Platform& p, const SettingsRecord& settings, const std::string& journal_name,
             const Journal& journal, const std::vector<Outcome>& outcomes, long counts[4]) {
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
  line(BoxLine("UNDO OF THE RUN OF " + DateText(journal.head.started) + ": " + journal_name));
  line(BottomFrame());
  for (const Outcome& o : outcomes) {
    if (o.kind == Outcome::kAsBefore) continue;
    static const char* const kWhat[] = {"PUT BACK", "", "KEPT: CHANGED SINCE THE RUN",
                                        "KEPT: NO LONGER IN THE FILE"};
    line(" \xB3PN#: " + PadNumber(o.record, 3) + "\xB3NAME: " + PadText(o.name, 20) + "\xB3" +
         kWhat[o.kind]);
  }
  line(TopFrame());
  line(BoxLine("Put back: " + std::to_string(counts[Outcome::kPutBack]) +
               "  Kept: " + std::to_string(counts[Outcome::kChanged] + counts[Outcome::kGone]) +
               "  As before already: " + std::to_string(counts[Outcome::kAsBefore])));
  line(BoxLine("The warning mail and the news of the run are not taken back."));
  line(BottomFrame());
  p.files.Close(log);
  UnlockFile(p, name);
}

void Undo(Platform& p, const SettingsRecord& settings, const UndoRequest& request) {
  std::string program_dir = settings.ProgramDir();
  std::string journal_name = PickJournal(p, program_dir, request.run);
  std::string journal_path = JournalDir(program_dir) + journal_name;
  Journal journal;
  std::string error;
  if (!DecodeJournal(p.files.ReadWhole(journal_path), &journal, &error) ||
      (!journal.head_torn && journal.head.record_size != kPlayerRecordSize)) {
    if (error.empty()) error = "its records are not of 236 bytes";
    Fail(p, "The journal " + ShownText(journal_path) + " cannot be read: " + error + ".",
         ShownText(journal_path) + " is not an undo journal of statwrd: " + error);
  }
  if (journal.head_torn) {
    p.WriteGlyphs("The run of " + ShownText(journal_path) +
                  " was stopped as it began its journal, before it wrote anything: there is "
                  "nothing to undo.");
    p.WriteLn();
    return;
  }
  bool dry = request.dry_run;
  if (dry) {
    p.TextColor(kYellow);
    p.WriteLn("DRY RUN: nothing is changed. Below is what an undo would do.");
    p.TextColor(kLightGray);
  }
  p.WriteGlyphs("Undo of the run of " + DateText(journal.head.started) + ": " +
                ShownText(journal_path));
  p.WriteLn();

  // The file the run wrote, by the directory the run used: the settings may
  // have been corrected since.
  const std::string& game_dir = journal.head.game_dir;
  std::string lock_name = game_dir + "player.dat";
  std::vector<std::string> dirs = {lock_name};
  if (settings.LogEnabled() != 0) dirs.push_back(settings.LogPath() + "STATWRD.LOG");
  HoldRunDirectories(p, dirs);
  if (dry) RequireFile(p, lock_name);
  else LockFile(p, lock_name, true);
  DosFile players;
  if (Untested(p.files, [&] {
        p.files.OpenRecords(players, game_dir + "PLAYER.DAT", kPlayerRecordSize, !dry);
      }) != 0) {
    if (!dry) UnlockFile(p, lock_name);
    Fail(p, "The File: " + ShownText(lock_name) + " could not be opened.",
         "cannot open " + ShownText(p.files.last_failure().path) + " to undo the run");
  }
  std::string player_path = ShownText(players.path);
  std::vector<JournalEntry> written = WrittenEntries(journal);
  p.WriteGlyphs("  Player file: " + player_path + " (" +
                Plural(static_cast<long>(written.size()), "record", "records") +
                " written by the run)");
  p.WriteLn();
  FileInfo now = p.files.Identity(players);
  if (now.device != journal.head.device || now.inode != journal.head.inode)
    p.WriteLn(
        "  It is not the file the run wrote (it was replaced since); each record is still "
        "compared byte for byte.");

  long records = p.files.RecordCount(players);
  std::vector<Outcome> outcomes;
  long counts[4] = {};
  PlayerRecord current;
  for (const JournalEntry& entry : written) {
    long record = static_cast<long>(entry.offset / kPlayerRecordSize);
    Outcome outcome{Outcome::kGone, record, PlayerName(entry.before)};
    if (entry.offset % kPlayerRecordSize == 0 && record < records) {
      p.files.Seek(players, record);
      p.files.ReadRecordFresh(players, current.bytes.data());
      std::string bytes(reinterpret_cast<const char*>(current.bytes.data()), kPlayerRecordSize);
      outcome.kind = Outcome::kChanged;
      if (bytes == entry.before) outcome.kind = Outcome::kAsBefore;
      for (const std::string& image : entry.images)
        if (bytes == image) outcome.kind = Outcome::kPutBack;
      if (outcome.kind == Outcome::kPutBack && !dry) {
        p.files.Seek(players, record);
        p.files.WriteRecord(players, reinterpret_cast<const uint8_t*>(entry.before.data()));
      }
    }
    ++counts[outcome.kind];
    outcomes.push_back(outcome);
  }

  std::vector<long> kept;
  for (const Outcome& o : outcomes) {
    if (o.kind == Outcome::kAsBefore) continue;
    const char* what = o.kind == Outcome::kPutBack   ? (dry ? "would be put back" : "put back")
                       : o.kind == Outcome::kChanged ? "kept: changed since the run"
                                                     : "kept: no longer in the file";
    if (o.kind != Outcome::kPutBack) kept.push_back(o.record);
    p.WriteGlyphs("  PN#: " + PadNumber(o.record, 3) + "  NAME: " + PadText(o.name, 20) + "  " +
                  what);
    p.WriteLn();
  }
  p.WriteLn(std::string("  ") + (dry ? "Would put back " : "Put back ") +
            Plural(counts[Outcome::kPutBack], "record", "records") + ", kept " +
            GroupedNumber(static_cast<long>(kept.size())) + ", " +
            GroupedNumber(counts[Outcome::kAsBefore]) + " already as before the run.");
  p.WriteLn("  The warning mail and the news that the run sent are not taken back.");
  if (journal.torn_tail)
    p.WriteLn("  The journal's last entry was cut short by a crash; its record was never written.");
  p.files.CheckHeldDirectories();
  p.files.Close(players);
  if (!dry && settings.LogEnabled() != 0)
    LogUndo(p, settings, journal_name, journal, outcomes, counts);
  if (!dry) UnlockFile(p, game_dir + "PLAYER.DAT");

  if (!kept.empty()) {
    std::string numbers;
    for (size_t i = 0; i < kept.size() && i < 10; ++i)
      numbers += (i ? ", " : "") + std::to_string(kept[i]);
    if (kept.size() > 10) numbers += ", ...";
    bool one = kept.size() == 1;
    p.ErrorLine(Plural(static_cast<long>(kept.size()), "record", "records") + " of " + player_path +
                (dry   ? " would be"
                 : one ? " was"
                       : " were") +
                " kept as " + (one ? "it is" : "they are") +
                " (changed since the run, or gone): PN# " + numbers);
    p.NoteFailure();
  }
  if (!journal.damage.empty()) {
    p.WriteGlyphs("  The journal is damaged (" + journal.damage +
                  "): what the run wrote after that is not undone.");
    p.WriteLn();
    p.ErrorLine(ShownText(journal_path) + ": " + journal.damage +
                "; the writes after it are not undone");
    p.NoteFailure();
  }
}

}  // namespace

int RunUndo(Platform& p, const UndoRequest& request) {
  return p.Run("statwrd", [&] {
    p.files.HoldDirectories();
    SettingsRecord settings;
    InitProgramDir(p, settings);
    if (request.list) {
      ListJournals(p, settings.ProgramDir());
      return;
    }
    // The settings give the log; without them the undo still works.
    if (FileExists(p, SettingsPath(settings))) {
      // Without the lock, the load's own test would only look again.
      if (request.dry_run) ReadSettingsFile(p, settings);
      else LoadSettings(p, settings, true);
    }
    Undo(p, settings, request);
  });
}

}  // namespace warden
