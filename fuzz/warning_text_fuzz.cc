// The warning mail's macro expansion on any line text, with any level,
// current and previous values.
//
// Input: level (int16), the seven current values and the seven previous
// values in "HDSCKFU" order (int16 each), then the line's text.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "checker/checker_run.h"
#include "checker/player_record.h"
#include "checker/warning_mail.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/models.h"

using namespace warden;
using namespace warden::fuzz;

namespace {

// Where each macro letter's current value lives in the player record.
constexpr int kCurrentOffset[7] = {78, 117, 119, 121, 210, 105, 107};
// The run's statistic of each macro letter, for the previous values.
constexpr Statistic kStatisticOf[7] = {kHitPoints, kDefense, kStrength, kCharm,
                                       kKids, kForestFights, kUserFights};

void Put16(uint8_t* at, int16_t v) {
  at[0] = static_cast<uint8_t>(v & 0xFF);
  at[1] = static_cast<uint8_t>((static_cast<uint16_t>(v) >> 8) & 0xFF);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzPlatform* world = new FuzzPlatform(ScratchPath());
  InputReader in(data, size);
  MacroValues v;
  v.level = in.Int16();
  for (int16_t& c : v.current) c = in.Int16();
  for (int16_t& p : v.previous) p = in.Int16();
  std::string text(in.Rest());

  CheckerRun run(world->platform);
  // The bytes the macros do not name hold noise, as a real record does.
  for (size_t i = 0; i < run.player.bytes.size(); ++i)
    run.player.bytes[i] = static_cast<uint8_t>(i * 37 + size);
  Put16(&run.player.bytes[127], v.level);
  for (int i = 0; i < 7; ++i) {
    Put16(&run.player.bytes[kCurrentOffset[i]], v.current[i]);
    run.previous_value[kStatisticOf[i]] = v.previous[i];
  }

  std::string out = ExpandWarningText(run, text);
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
