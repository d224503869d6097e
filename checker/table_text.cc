/*
 * Supplies the table's fixed texts: nine-column labels indexed by Statistic, and frames of 1 + 77
 * + 1 = 79 columns.
 */
#include "checker/table_text.h"

namespace warden {

const char* StatisticLabel(Statistic statistic) {
  static const char* const kLabels[kStatisticCount] = {
      "MAX_HIT: ", "MAX_STR: ", "MAX_DEF: ", "MAX_CHR: ", "MAX_KDS: ", "MAX_FFS: ", "MAX_UFS: "};
  return kLabels[statistic];
}

std::string TopFrame() { return "\xDA" + std::string(77, '\xC4') + "\xBF"; }
std::string BottomFrame() { return "\xC0" + std::string(77, '\xC4') + "\xD9"; }

}  // namespace warden
