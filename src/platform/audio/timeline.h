// The program's timeline, for every back end: pauses end at absolute
// deadlines (the start plus the sum of the pauses), so a scene of a
// thousand short pauses does not drift by the wake-up latency of each.
// Pure arithmetic over time points the caller reads from its own clock:
// the terminal's steady clock, the page's performance.now().
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "console/pc_facts.h"

namespace chato {

using SteadyClock = std::chrono::steady_clock;

template <typename TimePoint>
class BasicTimeline {
 public:
  // Moves the timeline on by ms from its position read at `now`, and
  // returns when that pause ends.
  TimePoint Advance(TimePoint now, std::uint16_t ms) { return Advance(now, std::chrono::milliseconds(ms)); }
  TimePoint Advance(TimePoint now, std::chrono::milliseconds ms) {
    Position(now);
    cursor_ += ms;
    return cursor_;
  }
  // Where tones and beeps land: the end of the last pause or, after a wait
  // of unknown length or far behind, now, from which the next pause then
  // runs. Never backwards: what was placed stays in order.
  TimePoint Position(TimePoint now) {
    if (!valid_ || now - cursor_ > pc::kMaxLag) cursor_ = std::max(cursor_, now);
    valid_ = true;
    return cursor_;
  }
  // Starts afresh at the next reading (after a wait for a key).
  void Resync() { valid_ = false; }
  // Carries on from a timeline kept elsewhere until `at` (a sound card that
  // has gone to rest): the next pause starts where that one ended.
  void StartAt(TimePoint at) {
    cursor_ = at;
    valid_ = true;
  }
  // Where the last pause ends, without reading the clock.
  TimePoint cursor() const { return cursor_; }

 private:
  TimePoint cursor_{};
  bool valid_ = false;
};

// Time read as a number of milliseconds from some origin, as the page's
// performance.now() gives it.
struct MillisecondClock {
  using rep = double;
  using period = std::milli;
  using duration = std::chrono::duration<double, std::milli>;
  using time_point = std::chrono::time_point<MillisecondClock>;
  static constexpr bool is_steady = true;
  static constexpr time_point At(double ms) { return time_point(duration(ms)); }
  static constexpr double Ms(time_point t) { return t.time_since_epoch().count(); }
};

// The timeline on the monotonic clock, for back ends without a sound card
// that keeps time.
class Pacer {
 public:
  SteadyClock::time_point Advance(std::uint16_t ms) { return timeline_.Advance(SteadyClock::now(), ms); }
  void Resync() { timeline_.Resync(); }
  void StartAt(SteadyClock::time_point at) { timeline_.StartAt(at); }

 private:
  BasicTimeline<SteadyClock::time_point> timeline_;
};

}  // namespace chato
