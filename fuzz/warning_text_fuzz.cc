// The warning mail's macro expansion on any line text, with any level,
// current and previous values.
//
// Input: level (int16), the seven current values and the seven previous
// values in "HDSCKFU" order (int16 each), then the line's text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "checker/warning_mail.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/models.h"

using namespace warden;
using namespace warden::fuzz;

namespace {

// The run's statistic of each macro letter.
constexpr Statistic kStatisticOf[7] = {kHitPoints, kDefense, kStrength, kCharm,
                                       kKids, kForestFights, kUserFights};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InputReader in(data, size);
  MacroValues v;
  v.level = in.Int16();
  for (int16_t& c : v.current) c = in.Int16();
  for (int16_t& p : v.previous) p = in.Int16();
  std::string text(in.Rest());

  WarningValues values;
  values.level = v.level;
  for (int i = 0; i < 7; ++i) {
    values.current[kStatisticOf[i]] = v.current[i];
    values.previous[kStatisticOf[i]] = v.previous[i];
  }

  std::string out = ExpandWarningText(text, values);
  std::string want = ExpandModel(text, v);
  FUZZ_CHECK(out == want, "text " + Show(text) + " gave " + Show(out) + ", not " + Show(want));

  // What can come out: the text's own bytes, digits and signs of numbers,
  // and the version text.
  std::string allowed = text + "0123456789-v1.5";
  for (unsigned char c : out)
    FUZZ_CHECK(allowed.find(static_cast<char>(c)) != std::string::npos, Show(out));
  if (text.find('|') == std::string::npos) FUZZ_CHECK(out == text);
  // No macro of two or three characters gives more than six ("-32768").
  FUZZ_CHECK(out.size() <= 3 * text.size());
  return 0;
}
