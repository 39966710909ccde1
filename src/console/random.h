// The PC's random generator, bit for bit: a 32-bit LCG seeded from the time
// of day, scaled by multiplication so the first draw after a seed is
// proportional to n (the random tune relies on that).
#pragma once

#include <cstdint>

#include "console/platform.h"

namespace chato {

constexpr std::uint32_t SeedFromTimeOfDay(TimeOfDay t) {
  return std::uint32_t{t.seconds} << 24 | std::uint32_t{t.hundredths} << 16 | std::uint32_t{t.hours} << 8 |
         std::uint32_t{t.minutes};
}

struct Generator {
  std::uint32_t seed = 0;

  constexpr std::uint16_t Below(std::uint16_t n) {
    seed = seed * 134775813u + 1u;
    return static_cast<std::uint16_t>((std::uint64_t{seed} * n) >> 32);
  }
};

}  // namespace chato
