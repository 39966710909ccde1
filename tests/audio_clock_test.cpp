// The page's mapping of the program's timeline onto the audio clock, on
// simulated readings: jitter, a descheduled page, clocks drifting apart,
// a device at rest.
#include "platform/audio/audio_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace chato::testing {
namespace {

constexpr std::int64_t kMs = kSampleRate / 1000;

// The clocks as the page reads them at page time `ms`: the audio thread
// renders `offset` seconds ahead of the page's clock, give or take `jitter`.
AudioReading At(double ms, double offset, double jitter = 0) {
  return {ms / 1000 + offset + jitter, ms, ms / 1000 + offset};
}
double Rendered(const AudioReading& reading) { return reading.device_seconds * kSampleRate; }

// A change every millisecond from `from`, each read with up to 10 ms of jitter.
std::vector<std::int64_t> Steps(AudioClock& clock, double from, int count, double offset,
                                bool sounding = true) {
  std::vector<std::int64_t> frames;
  for (int i = 0; i < count; ++i) {
    const double jitter = static_cast<double>((i * 7919) % 21 - 10) / 1000;
    frames.push_back(clock.FrameOf(from + i, At(from + i, offset, jitter), sounding));
  }
  return frames;
}

TEST(AudioClock, MillisecondStepsLandAMillisecondOfFramesApartWhateverTheJitter) {
  AudioClock clock;
  const auto frames = Steps(clock, 5000.25, 1000, 2.5);
  for (std::size_t i = 1; i < frames.size(); ++i) ASSERT_EQ(frames[i] - frames[i - 1], kMs) << "step " << i;
  EXPECT_EQ(frames[340] - frames[0], 340 * kMs) << "a siren cycle of 340.0 ms";
  EXPECT_EQ(clock.late_changes(), 0);
}

TEST(AudioClock, AChangeTooLateForTheAudioThreadIsAnchoredAfreshAndTheSpacingHolds) {
  AudioClock clock;
  Steps(clock, 1000, 10, 1);
  // Descheduled: the audio thread rendered 80 ms on while the program slept.
  const AudioReading late = At(1089, 1);
  const std::int64_t frame = clock.FrameOf(1009, late, true);
  EXPECT_GE(static_cast<double>(frame), Rendered(late) + AudioClock::kMarginFrames);
  EXPECT_EQ(clock.FrameOf(1010, late, true), frame + kMs);
  EXPECT_EQ(clock.late_changes(), 1);
}

TEST(AudioClock, DriftMovesNoBoundaryWhileAToneSoundsAndIsCaughtUpInSilence) {
  AudioClock clock;
  const std::int64_t first = clock.FrameOf(0, At(0, 1), true);
  // The audio clock falls 40 ms behind: the tone keeps its length.
  EXPECT_EQ(clock.FrameOf(300, At(300, 0.96), true), first + 300 * kMs);
  // In the silence after it, the next change is on the clocks as they are.
  EXPECT_EQ(clock.FrameOf(400, At(400, 0.96), false),
            static_cast<std::int64_t>(std::llround((0.4 + 0.96 + AudioClock::kLeadSeconds) * kSampleRate)));
}

TEST(AudioClock, AfterARestTheNextChangeLandsAheadOfTheStandingClockNeverBeforeTheLast) {
  AudioClock clock;
  const std::int64_t last = Steps(clock, 0, 5, 1).back();
  clock.Restart();
  // Suspended: the audio clock stands at the last change, the page's runs on.
  const double stood = static_cast<double>(last) / kSampleRate;
  const AudioReading standing{stood, 60000, stood};
  const std::int64_t next = clock.FrameOf(60000, standing, false);
  EXPECT_GT(next, last);
  EXPECT_LE(next, last + static_cast<std::int64_t>(std::llround(AudioClock::kLeadSeconds * kSampleRate)) + 1);
  EXPECT_EQ(clock.FrameOf(60001, standing, true), next + kMs);
}

// WebKit's audio thread renders tens of milliseconds ahead of the clock the
// page reads: a change must land past what it has rendered, not the clock.
TEST(AudioClock, AnAudioThreadAheadOfItsClockPushesTheFirstFrameOnUpToATenthOfASecond) {
  for (const double ahead_ms : {40.0, 500.0}) {
    AudioClock clock;
    const AudioReading now = At(1000, 1);
    clock.Rendered(Rendered(now) + ahead_ms * kMs, now.device_seconds);
    const double reached = Rendered(now) + std::min(ahead_ms, 100.0) * kMs;
    EXPECT_EQ(clock.FrameOf(1000, now, false), static_cast<std::int64_t>(reached) + AudioClock::kMarginFrames)
        << ahead_ms << " ms ahead";
  }
}

TEST(AudioClock, TheLastChangeIsAwaitedAndABacklogPastAFifthOfASecondIsDropped) {
  AudioClock clock;
  const std::int64_t last = Steps(clock, 0, 5, 1).back();
  EXPECT_DOUBLE_EQ(clock.MsUntilLast(static_cast<double>(last - 48 * kMs)), 48);
  EXPECT_LT(clock.MsUntilLast(static_cast<double>(last + 1)), 0);
  const double at_last = static_cast<double>(last) / kSampleRate;
  EXPECT_FALSE(clock.Backlogged(at_last - 0.19));
  EXPECT_TRUE(clock.Backlogged(at_last - 0.21));
  clock.Reset();
  EXPECT_FALSE(clock.Backlogged(0));
}

}  // namespace
}  // namespace chato::testing
