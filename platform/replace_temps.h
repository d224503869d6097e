// The temporary files of replaces that were killed between their write and
// their rename: ".STATWRD.DAT.Ab12Cd" beside STATWRD.DAT. Nothing else
// knows them, so without this every killed save would leave one for good.
#ifndef STATWARDEN_PLATFORM_REPLACE_TEMPS_H_
#define STATWARDEN_PLATFORM_REPLACE_TEMPS_H_

#include <ctime>
#include <string>

namespace warden {

// The name of the temporary file with which a replace of the file `base`
// starts, before mkstemp fills in its last six characters.
std::string ReplaceTempPattern(const std::string& base);
// Whether name is such a file's: the pattern with six letters or digits.
bool IsReplaceTemp(const std::string& name, const std::string& base);

// Removes, beside the file at host_path, the regular files named as a
// replace of it names its temporary file that were last changed more than
// a minute before now: a replace under way in another program is never
// touched. Returns how many were removed.
int RemoveStaleReplaceTemps(const std::string& host_path, time_t now);

}  // namespace warden

#endif
