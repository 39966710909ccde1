// The one timeline every back end keeps: pauses end on it and tones land on it.
#include "platform/audio/timeline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace chato::testing {
namespace {

using Clock = MillisecondClock;

struct Step {
  double now;  // the clock when the program asks
  std::uint16_t ms;
  double ends;  // when that pause must end
};

struct TimelineCase {
  const char* name;
  std::vector<Step> steps;
};

void PrintTo(const TimelineCase& c, std::ostream* os) { *os << c.name; }

class TimelineTest : public ::testing::TestWithParam<TimelineCase> {};

TEST_P(TimelineTest, PausesEndOnTheTimeline) {
  BasicTimeline<Clock::time_point> timeline;
  for (const Step& s : GetParam().steps) {
    SCOPED_TRACE(s.now);
    EXPECT_DOUBLE_EQ(Clock::Ms(timeline.Advance(Clock::At(s.now), s.ms)), s.ends);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TimelineTest,
    ::testing::Values(
        // Each wake-up comes a little late; the ends do not move.
        TimelineCase{"late_wakeups_do_not_add_up",
                     {{100, 1, 101}, {101.9, 1, 102}, {102.8, 45, 147}, {148.5, 45, 192}}},
        // A hidden tab held the timer back a second: start again from now
        // rather than rush the next pauses.
        TimelineCase{"far_behind_starts_again", {{100, 10, 110}, {1110, 10, 1120}, {1120.5, 10, 1130}}},
        // Within the allowance, the timeline keeps its own count; just past
        // it, it starts again.
        TimelineCase{"just_behind_keeps_count",
                     {{100, 10, 110},
                      {110 + pc::kMaxLag.count() - 1.0, 10, 120},
                      {120 + pc::kMaxLag.count() + 1.0, 10, 120 + pc::kMaxLag.count() + 11.0}}}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(Timeline, AfterAWaitForAKeyTheToneAndThePauseShareOneStart) {
  BasicTimeline<Clock::time_point> timeline;
  EXPECT_DOUBLE_EQ(Clock::Ms(timeline.Advance(Clock::At(0), 100)), 100);
  timeline.Resync();  // the user took five seconds to answer
  EXPECT_DOUBLE_EQ(Clock::Ms(timeline.Position(Clock::At(5000))), 5000);  // the tone starts now
  // The program took a moment to get to its pause: the tone still lasts 300.
  EXPECT_DOUBLE_EQ(Clock::Ms(timeline.Advance(Clock::At(5000.4), 300)), 5300);
  EXPECT_DOUBLE_EQ(Clock::Ms(timeline.Position(Clock::At(5300.7))), 5300);  // and stops at its end
  // A tone long after the last pause (a hidden tab, a new run) starts now,
  // with its pause, not in the past.
  EXPECT_DOUBLE_EQ(Clock::Ms(timeline.Position(Clock::At(9000))), 9000);
  EXPECT_DOUBLE_EQ(Clock::Ms(timeline.Advance(Clock::At(9000.2), 100)), 9100);
  // Carried on from a timeline kept elsewhere (a device gone to rest).
  timeline.StartAt(Clock::At(9120));
  EXPECT_DOUBLE_EQ(Clock::Ms(timeline.Advance(Clock::At(9125), 10)), 9130);
}

}  // namespace
}  // namespace chato::testing
