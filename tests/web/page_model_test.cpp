// What the browser edition hands its page: the timeline that pauses end on
// and tones land on, and the packed screen.
#include <gtest/gtest.h>

#include <vector>

#include "platform/web/page_model.h"

namespace chato::testing {
namespace {

struct Step {
  double now;      // the page's clock when the program asks
  std::uint16_t ms;
  double ends;     // when that pause must end
};

struct TimelineCase {
  const char* name;
  std::vector<Step> steps;
};

class TimelineTest : public ::testing::TestWithParam<TimelineCase> {};

TEST_P(TimelineTest, PausesEndOnTheTimeline) {
  Timeline timeline;
  for (const Step& s : GetParam().steps) {
    SCOPED_TRACE(s.now);
    EXPECT_DOUBLE_EQ(timeline.Advance(s.now, s.ms), s.ends);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TimelineTest,
    ::testing::Values(
        // Each wake-up comes a little late; the ends do not move.
        TimelineCase{"late_wakeups_do_not_add_up", {{100, 1, 101}, {101.9, 1, 102}, {102.8, 45, 147}, {148.5, 45, 192}}},
        // A hidden tab held the timer back a second: start again from now
        // rather than rush the next pauses.
        TimelineCase{"far_behind_starts_again", {{100, 10, 110}, {1110, 10, 1120}, {1120.5, 10, 1130}}},
        // Within the allowance, the timeline keeps its own count.
        TimelineCase{"just_behind_keeps_count", {{100, 10, 110}, {139, 10, 120}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Timeline, AfterAWaitForAKeyTheToneAndThePauseShareOneStart) {
  Timeline timeline;
  EXPECT_DOUBLE_EQ(timeline.Advance(0, 100), 100);
  timeline.Resync();  // the user took five seconds to answer
  EXPECT_DOUBLE_EQ(timeline.Position(5000), 5000);  // the tone starts now
  // The program took a moment to get to its pause: the tone still lasts 300.
  EXPECT_DOUBLE_EQ(timeline.Advance(5000.4, 300), 5300);
  EXPECT_DOUBLE_EQ(timeline.Position(5300.7), 5300);  // and stops at its end
  // A tone long after the last pause (a hidden tab, a new run) starts now,
  // with its pause, not in the past.
  EXPECT_DOUBLE_EQ(timeline.Position(9000), 9000);
  EXPECT_DOUBLE_EQ(timeline.Advance(9000.2, 100), 9100);
}

TEST(PackScreen, EachCellIsItsCharacterAndItsAttribute) {
  Screen screen;
  screen.SetTextColour(14);
  screen.SetBackColour(1);
  screen.Clear();
  screen.Put('A');
  screen.SetTextColour(30);  // blinking yellow
  screen.SetBackColour(4);
  screen.MoveCursor(79, 25);  // column 80 would scroll
  screen.Put(219);
  PackedScreen packed{};
  PackScreen(screen, packed);
  EXPECT_EQ(packed[0], 'A');
  EXPECT_EQ(packed[1], 0x1E);  // yellow on blue
  EXPECT_EQ(packed[2], ' ');
  EXPECT_EQ(packed[3], 0x1E);
  EXPECT_EQ(packed[packed.size() - 4], 219);
  EXPECT_EQ(packed[packed.size() - 3], 0x80 | 0x40 | 14);  // blink, red back, yellow text
}

}  // namespace
}  // namespace chato::testing
