// statwrd --undo: takes a run's corrections back from its undo journal
// (undo_journal.h). Only a journal this user may trust is applied (its
// own, root's, or that of the user named with --from), and only to the
// player file it names, which must be the one the settings resolve to now.
// Under the player file's lock, as a run holds it, each record is read
// afresh and each statistic the run lowered that still holds the value
// the run wrote is put back (record_undo.h); a statistic changed since
// (the game's newer data) is kept and named. What it puts back goes into
// a journal of its own first, so that the undo can be undone, and the run
// it undid is never undone twice. The warning mail and the news the run
// sent stay: they are the game's files now, and the players may have read
// them.
#ifndef STATWARDEN_CHECKER_UNDO_RUN_H_
#define STATWARDEN_CHECKER_UNDO_RUN_H_

#include <string>

namespace warden {

class Platform;

struct UndoRequest {
  // The run: "" for the last, a number from --list (1 the newest), or a
  // journal's name with or without ".UND", in any case.
  std::string run;
  bool list = false;     // --undo --list: the journals, changing nothing
  bool dry_run = false;  // --undo --dry-run: what it would do, changing nothing
  // --partial: a damaged journal's good entries are applied all the same.
  bool partial = false;
  // --from USER: that user's journals are trusted too ("" for none).
  std::string from;
};

// The whole program for --undo; returns its exit code: 0 when every
// statistic the run lowered is as before it (or the run was undone
// already), 1 when one could not be put back (changed since, or gone from
// the file), when the journal ends early (a stopped run's), or when it was
// not found, not trusted, not of this player file, or damaged.
int RunUndo(Platform& p, const UndoRequest& request);

// statwrd --last: one line, for a sysop or a monitoring script, on the
// newest run (as --undo --list tells it) and the date STATWRD.DAT holds;
// changes and locks nothing. Returns 0 when that run finished, 1 when it
// stopped, its journal is damaged, no run is known yet, or the settings
// cannot be read.
int RunLast(Platform& p);

}  // namespace warden

#endif
