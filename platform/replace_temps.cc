/*
 * Builds and recognises the hidden names of replace temporaries; recognition derives its prefix
 * from the pattern, so the two agree.
 */
#include "platform/replace_temps.h"

namespace warden {

namespace {
constexpr size_t kTempSuffix = 6;  // what mkstemp puts in place of XXXXXX
}  // namespace

std::string ReplaceTempPattern(const std::string& base) { return "." + base + ".XXXXXX"; }

bool IsReplaceTemp(const std::string& name, const std::string& base) {
  std::string prefix = ReplaceTempPattern(base);
  prefix.resize(prefix.size() - kTempSuffix);
  // With the length fixed here, the loop below sees exactly six characters.
  if (name.size() != prefix.size() + kTempSuffix || name.compare(0, prefix.size(), prefix) != 0)
    return false;
  for (size_t i = prefix.size(); i < name.size(); ++i) {
    char c = name[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

}  // namespace warden
