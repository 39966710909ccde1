// Which program a record replays the same in. A record holds the keys and
// readings of a run, not its screens: it replays faithfully only in a
// program that, given the same readings and keys, writes the same texts,
// draws the same numbers, pauses as long and sounds the same tones.
#pragma once

#include <cstdint>
#include <string_view>

namespace chato {

// The number of that behaviour. Raise it in the change that alters what a
// replay shows or plays (a text, a draw, a timing, a tone, a question
// asked or a service consulted in another order), and only then: a release
// that changes nothing a replay shows keeps it, and every link sent before
// keeps replaying. Raising it goes with a line in kBehaviourReleases and a
// record of the new behaviour in tests/data/records/.
inline constexpr std::uint32_t kBehaviour = 1;

// The first release of each behaviour, to name the one that made a record
// this program cannot replay.
struct BehaviourRelease {
  std::uint32_t behaviour;
  std::string_view first_release;
};
inline constexpr BehaviourRelease kBehaviourReleases[] = {
    {1, "1.1.0"},
};

}  // namespace chato
