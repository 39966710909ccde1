/*
 * Plays three sound effects on the scripted platform and checks the log of tones they leave, with
 * the virtual millisecond at which each tone began. Pauses only move the virtual clock, so times
 * compare exactly, and a frequency of 0 marks the tone going off. Random notes depend on the time
 * of day, which a test sets before playing.
 */
#include "chat/sound_effects.h"

#include <gtest/gtest.h>

#include "scene_test.h"

namespace chato::testing {
namespace {

class SoundEffectsTest : public SceneTest {};

TEST_F(SoundEffectsTest, FanfareNotesAndLengths) {
  ToneOn(1234);  // an effect replaces whatever sounds
  vp.tones.clear();
  PlayFanfare();
  EXPECT_EQ(vp.tones, (std::vector<ToneEvent>{{0, 595},
                                              {800, 890},
                                              {1200, 595},
                                              {1400, 560},
                                              {1800, 670},
                                              {2000, 795},
                                              {2200, 945},
                                              {2400, 890},
                                              {3400, 0}}));
  EXPECT_EQ(chat.SoundValue, 200);
}

TEST_F(SoundEffectsTest, WarbleSkipsTheTenHertzStep) {
  vp.TypeAt(0, "k");
  PlayWarble();
  std::vector<ToneEvent> want;
  std::uint64_t t = 0;
  for (int k = 1; k <= 10; ++k) {
    for (int hz : {110 - 10 * k, 310 - 10 * k, 210 - 10 * k}) {
      // Only the first tone of round 10 (110 - 100 = 10) is dropped. Its 45 ms still pass, so
      // later tones keep their times and 30 steps end at 1350.
      if (hz > 18) want.push_back({t, static_cast<std::uint16_t>(hz)});
      t += 45;
    }
  }
  want.push_back({1350, 0});
  EXPECT_EQ(vp.tones, want);
  EXPECT_EQ(vp.KeysLeft(), 1u);  // a key pressed meanwhile is still waiting
}

TEST_F(SoundEffectsTest, RandomTunePlaysAHundredNotesInRange) {
  std::vector<TimeOfDay> times;
  times.reserve(200);
  for (int i = 0; i < 200; ++i)
    times.push_back({10, static_cast<std::uint8_t>(i % 60), static_cast<std::uint8_t>((i * 7) % 60),
                     static_cast<std::uint8_t>((i * 13) % 100)});
  vp.SetTimesOfDay(times);
  PlayRandomTune();
  ASSERT_EQ(vp.tones.size(), 101u);
  for (std::size_t i = 0; i < 100; ++i) {
    EXPECT_EQ(vp.tones[i].at_ms, 100 * i);
    // The bounds are the lowest semitone in octave 1 and the highest, 1000, times 4.
    EXPECT_GE(vp.tones[i].hz, 530);
    EXPECT_LE(vp.tones[i].hz, 4000);
  }
  EXPECT_EQ(vp.tones[100], (ToneEvent{10000, 0}));
  EXPECT_EQ(chat.NoteCount, 100);
}

TEST_F(SoundEffectsTest, WithAFrozenClockTheOctaveFollowsTheSemitone) {
  static constexpr int kSemitones[] = {530, 560, 595, 630, 670, 710, 750, 795, 840, 890, 945, 1000};
  for (int hundredth = 0; hundredth < 100; hundredth += 9) {
    const TimeOfDay t{20, 15, 3, static_cast<std::uint8_t>(hundredth)};
    vp.SetTimeOfDay(t);
    vp.tones.clear();
    PlayRandomTune();
    // With one unchanging reading, the expected note follows from a single draw: r = 5 gives
    // octave 5 / 3 + 1 = 2 and 710 * 2 = 1420.
    const int r = Generator{SeedFromTimeOfDay(t)}.Below(12);
    EXPECT_EQ(chat.Octave, r / 3 + 1);
    EXPECT_EQ(vp.tones[0].hz, kSemitones[r] * (r / 3 + 1));
  }
}

}  // namespace
}  // namespace chato::testing
