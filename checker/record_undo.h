// What an undo does to one player record: it puts back statistics, not
// records. Each of the seven statistics that the journal's program changed
// (its value in the entry's "before" differs from the last image written)
// goes back to its value before, where the record still holds the value
// written; the hit points tied to the maximum go back with the maximum,
// where they too still hold the value written. Every other byte is the
// record as it is now: the game's later changes (current hit points, gold,
// a login) stay, and a statistic the game changed since is kept and named.
#ifndef STATWARDEN_CHECKER_RECORD_UNDO_H_
#define STATWARDEN_CHECKER_RECORD_UNDO_H_

#include <string>
#include <vector>

#include "settings/settings_record.h"

namespace warden {

struct RecordUndo {
  std::string record;  // what to write: the record now, the statistics put back
  std::vector<Statistic> put_back;
  std::vector<Statistic> kept;  // changed since the journal's write: left as they are
  bool another_player = false;  // the name is not the entry's: nothing is put back
  bool changed() const { return !put_back.empty(); }
};

// before and written are an entry's "before" and last image, now the
// record as the file holds it; each of them a whole record.
RecordUndo UndoRecord(const std::string& before, const std::string& written,
                      const std::string& now);

// "hit points", "strength", ... as the undo names them.
const char* StatisticWords(Statistic statistic);

}  // namespace warden

#endif
