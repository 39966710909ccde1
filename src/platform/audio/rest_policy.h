// When a speaker's device rests: no audio thread runs meanwhile, and a
// laptop's sound chip may sleep. One rule for every edition, with each
// edition's figures beside their reasons, so the page and the terminal
// cannot drift apart by accident.
#pragma once

#include <chrono>
#include <optional>

namespace chato {

struct RestPolicy {
  // A wait for a key rests the device once it has lasted this long.
  std::chrono::milliseconds after_key_wait;
  // A stretch of pauses this long, silent on the program's timeline, rests
  // it too; none where only a key wait rests it.
  std::optional<std::chrono::milliseconds> after_silent_pauses;
  // Played out after the last sound before the device closes: the last
  // edge's ringing and most of the DC blocker's tail.
  std::chrono::milliseconds tail;

  // Never while a tone sounds or the device is being recorded; else once
  // the key wait, or the silence in pauses, has lasted long enough.
  constexpr bool Due(bool sounding, bool recording, bool key_wait,
                     std::chrono::milliseconds silent_for) const {
    if (sounding || recording) return false;
    if (key_wait) return silent_for >= after_key_wait;
    return after_silent_pauses && silent_for >= *after_silent_pauses;
  }
};

// The sound card: a rested device comes back within a few milliseconds of
// the next tone, so a key wait rests it at once.
inline constexpr RestPolicy kCardRest{std::chrono::milliseconds{0}, std::chrono::milliseconds{1500},
                                      std::chrono::milliseconds{100}};
// The page: someone typing would stop and start the audio context on every
// key (and WebKitGTK's web process has crashed on a context stopped and
// started that often), so a key wait rests it only after two seconds; the
// page rests at key waits alone, once the worklet has played out the last
// change.
inline constexpr RestPolicy kPageRest{std::chrono::milliseconds{2000}, std::nullopt,
                                      std::chrono::milliseconds{0}};

}  // namespace chato
