// The sixteen text colours of the PC's text mode, by the numbers DOS gives
// them: 0-7 the dark ones, 8-15 their bright forms. Only 0-7 may be a
// background.
#ifndef STATWARDEN_CONSOLE_PC_COLOURS_H_
#define STATWARDEN_CONSOLE_PC_COLOURS_H_

namespace warden {

enum PcColour {
  kBlack = 0,
  kBlue = 1,
  kGreen = 2,
  kCyan = 3,
  kRed = 4,
  kMagenta = 5,
  kBrown = 6,
  kLightGray = 7,
  kDarkGray = 8,
  kLightBlue = 9,
  kLightGreen = 10,
  kLightCyan = 11,
  kLightRed = 12,
  kLightMagenta = 13,
  kYellow = 14,
  kWhite = 15,
};

}  // namespace warden

#endif
