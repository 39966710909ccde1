// Where a sound card's time stands, worked out from its callbacks alone:
// on which frame a tone change made now lands, when a pause ends, and when
// the card has stopped consuming. Pure arithmetic over what the card has
// rendered and when; no sound library, no threads. Any edition can feed it.
//
// The card renders in callbacks of one buffer each, on a fixed grid of
// frames. A tone change must be posted before the callback that renders its
// frame begins: then it lands on that frame exactly. So a pause ends a
// little before that callback is due (the lead), and the lead covers what
// the prediction cannot know: a late wake-up, a callback that comes early.
//
// The prediction is the earliest of the recent callbacks projected at the
// card's rate: a callback that came late moves nothing, one that came early
// (a burst) pulls every deadline in. The rate is measured over the session,
// so a card whose clock is off (SDL's disk driver) is followed.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>

#include "platform/audio/synth.h"
#include "platform/audio/timeline.h"

namespace chato {

// The card's frames as a clock: the program's timeline runs on them as it
// runs on the steady clock or the page's milliseconds.
struct FrameClock {
  using rep = std::int64_t;
  using period = std::ratio<1, kSampleRate>;
  using duration = std::chrono::duration<rep, period>;
  using time_point = std::chrono::time_point<FrameClock>;
  static constexpr bool is_steady = true;
};

class CardTimeModel {
 public:
  using TimePoint = SteadyClock::time_point;
  using Duration = std::chrono::nanoseconds;

  static constexpr int kNominalRate = kSampleRate;  // the synth's, frames a second
  // What the screen may run ahead of the sound the card renders: one frame
  // of a display. The buffer's own length comes out of it.
  static constexpr Duration kScreenAhead = std::chrono::microseconds(16667);
  // Never less lead than this, whatever the buffer: a larger buffer than
  // the display allows for was asked for to be safe, not fast.
  static constexpr Duration kMinLead = std::chrono::milliseconds(5);
  // A tone change is made this long before the callback it is meant for, at
  // least (the time to post it, and a callback a little early).
  static constexpr Duration kPostMargin = std::chrono::milliseconds(1);
  // The rate is measured from a callback this long after the start (past
  // the start's burst), once there is this much of it.
  static constexpr Duration kSettle = std::chrono::milliseconds(50);
  static constexpr Duration kRateSpan = std::chrono::milliseconds(250);
  // Until then the card is taken to run this much fast: pauses end a
  // little early rather than a tone change late. A driver that keeps time
  // by sleeping (SDL's disk driver sleeps whole milliseconds) is off by up
  // to a twentieth; a sound card or server by far less.
  static constexpr double kSleepingDriverAllowance = 0.05;
  static constexpr double kDeviceAllowance = 0.005;
  // No callback for this long, of time the program spent watching, is a
  // stalled device; a gap between two looks longer than kWatchGap is the
  // program's own absence (a stopped job), not the device's.
  static constexpr Duration kMinStall = std::chrono::seconds(1);
  static constexpr Duration kWatchGap = std::chrono::milliseconds(500);
  // The most a device is believed to take at its start, whatever it was
  // asked for: a sound server keeps no more than a few seconds whatever a
  // client asks, and each frame believed taken that was not is a frame the
  // first pause waits for, on the first tone.
  static constexpr std::chrono::milliseconds kMostLatency{2000};

  // `buffer`: frames a callback renders. `latency`: how much the device may
  // take at once ahead of playing it (a sound server fills its buffer at
  // the start). `started`: when the device was set going. `allowance`: how
  // fast its clock may be, until measured.
  CardTimeModel(int buffer, Duration latency, TimePoint started, double allowance = kSleepingDriverAllowance);

  // A callback began at `at`, and the card had then rendered up to `end`.
  void Rendered(std::uint64_t end, TimePoint at);
  // The earliest that the callback rendering `frame` may begin.
  TimePoint RenderAt(std::uint64_t frame) const;
  // The first frame a tone change made at `now` is in time for.
  std::uint64_t Reachable(TimePoint now) const;

  // The program's side. Where a tone change made now lands: the end of the
  // last pause or, after a wait of unknown length or when far behind the
  // card, the first frame still in reach. A fresh model starts at frame 0,
  // the first sound the device was set going with.
  std::uint64_t Position(TimePoint now);
  // Moves the position on by `ms`, and returns when that pause ends.
  TimePoint Advance(TimePoint now, std::chrono::milliseconds ms);
  // Where the last pause ends.
  std::uint64_t cursor() const { return Frame(timeline_.cursor()); }
  // Starts afresh at the next reading (after a wait for a key).
  void Resync() { timeline_.Resync(); }
  // True once the card has rendered nothing for too long while watched.
  bool Stalled(TimePoint now);

 private:
  struct Point {
    std::uint64_t frame;  // the first frame the callback rendered
    TimePoint at;
  };
  Duration Span(double frames) const { return Span(frames, rate_); }
  static Duration Span(double frames, double rate);
  static FrameClock::time_point AtFrame(std::uint64_t frame) {
    return FrameClock::time_point(FrameClock::duration(static_cast<FrameClock::rep>(frame)));
  }
  static std::uint64_t Frame(FrameClock::time_point at) {
    return static_cast<std::uint64_t>(at.time_since_epoch().count());
  }

  int buffer_;
  Duration lead_;
  Duration stall_limit_;
  // The recent callbacks, and before them the start, taken as a burst of
  // the device's whole latency at once.
  static constexpr std::size_t kRecent = 8;
  std::array<Point, kRecent> recent_{};
  std::size_t recent_count_ = 0;
  std::size_t recent_next_ = 0;
  TimePoint started_;
  std::uint64_t rendered_ = 0;
  bool has_reference_ = false;
  Point reference_{};
  double rate_;
  // The program's side: the timeline every edition keeps, on frames.
  BasicTimeline<FrameClock::time_point> timeline_;
  // The stall watch.
  bool progressed_ = false;
  TimePoint watched_at_{};
  TimePoint quiet_since_{};
};

}  // namespace chato
