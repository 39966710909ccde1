// The PC's own sixteen colours, and where they fall in the colour tables a
// terminal may offer.
#pragma once

#include <array>
#include <cstdint>

#include "console/pc_facts.h"

namespace chato {

enum class Palette {
  kPc,        // the PC's exact colours, where the terminal can show them
  kTerminal,  // the terminal's own sixteen, as its theme paints them
};

// The fixed part of the 256-colour table: entries 16-231 are a 6x6x6 cube,
// 232-255 a ramp of greys. Entries 0-15 follow the user's theme, so they
// are never used for an exact colour.
constexpr std::uint32_t Table256Colour(int index) {
  if (index >= 232) {
    const auto grey = static_cast<std::uint32_t>(8 + 10 * (index - 232));
    return grey << 16 | grey << 8 | grey;
  }
  constexpr std::uint32_t kLevels[6] = {0x00, 0x5F, 0x87, 0xAF, 0xD7, 0xFF};
  const int cube = index - 16;
  return kLevels[cube / 36] << 16 | kLevels[cube / 6 % 6] << 8 | kLevels[cube % 6];
}

constexpr int ColourDistance(std::uint32_t a, std::uint32_t b) {
  int sum = 0;
  for (int shift : {16, 8, 0}) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    sum += d * d;
  }
  return sum;
}

// The fixed entry of the 256-colour table nearest to a colour.
constexpr int Nearest256(std::uint32_t rgb) {
  int best = 16;
  for (int i = 17; i < 256; ++i)
    if (ColourDistance(Table256Colour(i), rgb) < ColourDistance(Table256Colour(best), rgb)) best = i;
  return best;
}

// The PC's colours in the 256-colour table, worked out once.
inline constexpr std::array<int, 16> kPcColours256 = [] {
  std::array<int, 16> table{};
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = Nearest256(pc::kColours[i]);
  return table;
}();

}  // namespace chato
