// What the program hands the page's speaker with each change: the frame it
// is heard on, from the reading the page left, with the tone in force
// deciding whether drift may move it.
#include "platform/web/page_speaker.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace chato::testing {
namespace {

constexpr std::int64_t kMs = kSampleRate / 1000;

// The page's reading at page time `ms`, the audio clock `offset` seconds on.
void Read(PageSpeaker& speaker, double ms, double offset) {
  double* reading = speaker.Reading();
  reading[0] = ms / 1000 + offset;
  reading[1] = ms;
  reading[2] = ms / 1000 + offset;
}

TEST(PageSpeaker, AToneOffWhileNoneSoundsCrossesNothing) {
  PageSpeaker speaker;
  Read(speaker, 1000, 1);
  EXPECT_FALSE(speaker.Tone(1000, 0).has_value());
  const auto on = speaker.Tone(1000, 2000);
  ASSERT_TRUE(on.has_value());
  const auto off = speaker.Tone(1300, 0);
  ASSERT_TRUE(off.has_value());
  EXPECT_EQ(*off - *on, 300 * kMs);
  EXPECT_FALSE(speaker.Tone(1400, 0).has_value());
  // A run's end silences it: its tone is no longer in force.
  speaker.Tone(1500, 500);
  speaker.Reset(true);
  EXPECT_FALSE(speaker.Tone(1600, 0).has_value());
}

// The tone in force is the speaker's own record: drift moves no boundary of
// a tone sounding, and is caught up at the first change in silence.
TEST(PageSpeaker, DriftWaitsForSilence) {
  PageSpeaker speaker;
  Read(speaker, 0, 1);
  const std::int64_t on = *speaker.Tone(0, 2000);
  Read(speaker, 300, 0.96);
  EXPECT_EQ(*speaker.Tone(300, 0), on + 300 * kMs);
  EXPECT_NE(speaker.Beep(400), on + 400 * kMs);
  // A backlog dropped: afresh, and the tone in force goes on sounding.
  speaker.Tone(500, 1000);
  speaker.Reset(false);
  EXPECT_TRUE(speaker.Tone(800, 0).has_value());
}

}  // namespace
}  // namespace chato::testing
