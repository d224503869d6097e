// The temporary files of replaces that were killed between their write and
// their rename: ".STATWRD.DAT.Ab12Cd" beside STATWRD.DAT. Nothing else
// knows them, so without this every killed save would leave one for good.
#ifndef STATWARDEN_FILES_REPLACE_TEMPS_H_
#define STATWARDEN_FILES_REPLACE_TEMPS_H_

#include <cstdint>
#include <string>

#include "files/file_system.h"

namespace warden {

// What the temporary file of a replace of `base` is named before its six
// letters or digits: ".STATWRD.DAT.".
std::string ReplaceTempPrefix(const std::string& base);

// Removes, in the directory held by dir, the regular files named as a
// replace of `base` names its temporary file that were last changed more
// than a minute before now_ns: a replace under way in another program is
// never touched. Returns how many were removed.
int RemoveStaleReplaceTemps(FileSystem& fs, int dir, const std::string& base, int64_t now_ns);

}  // namespace warden

#endif
