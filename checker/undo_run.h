// statwrd --undo: takes a run's corrections back from its undo journal
// (undo_journal.h). Under the player file's lock, as a run holds it, every
// record whose bytes are still exactly one of those the run wrote gets its
// bytes from before the run back; a record changed since (the game's
// newer data) is left as it is and named. The warning mail and the news
// the run sent stay: they are the game's files now, and the players may
// have read them.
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
};

// The whole program for --undo; returns its exit code: 0 when every record
// the run wrote is as before it, 1 when one could not be put back (changed
// since, or gone from the file), or the journal was not found or damaged.
int RunUndo(Platform& p, const UndoRequest& request);

}  // namespace warden

#endif
