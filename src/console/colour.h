// The PC's text colours by name. A scene says what it paints
// (kBlink | kYellow) and the number stays the PC's: 30 is blinking yellow,
// 14 on 1 is yellow on blue.
#pragma once

#include <cstdint>

namespace chato {

enum Colour : std::uint8_t {
  kBlack = 0,
  kBlue = 1,
  kGreen = 2,
  kCyan = 3,
  kRed = 4,
  kMagenta = 5,
  kBrown = 6,
  kLightGrey = 7,
  kDarkGrey = 8,
  kLightBlue = 9,
  kLightGreen = 10,
  kLightCyan = 11,
  kLightRed = 12,
  kLightMagenta = 13,
  kYellow = 14,
  kWhite = 15,
  // Added to a text colour: the text blinks.
  kBlink = 16,
};

constexpr Colour operator|(Colour a, Colour b) {
  return static_cast<Colour>(std::uint8_t{a} | std::uint8_t{b});
}

}  // namespace chato
