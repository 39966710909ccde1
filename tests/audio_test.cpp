// The speaker engine rendered offline, and once through SDL's disk driver.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

#include "disk_recording.h"
#include "e2e/pulse_server.h"
#include "platform/audio/synth.h"
#include "platform/sdl/sound_card.h"

namespace chato {
namespace {

struct Offline {
  EventRing ring;
  SquareSynth synth;
  std::vector<SynthEvent> applied;
  std::vector<float> out;
  Offline() { synth.applied = &applied; }
  void Post(std::uint64_t frame, std::uint16_t hz) { ASSERT_TRUE(ring.Push({frame, hz})); }
  // Renders in uneven chunks, as a callback would.
  void Render(std::size_t frames, int chunk = 256) {
    while (frames > 0) {
      const int n = static_cast<int>(std::min<std::size_t>(frames, static_cast<std::size_t>(chunk)));
      const std::size_t at = out.size();
      out.resize(at + static_cast<std::size_t>(n));
      synth.Render(out.data() + at, n, at, ring);
      frames -= static_cast<std::size_t>(n);
      chunk = chunk == 256 ? 173 : 256;
    }
  }
};

// A rising edge of the wave itself, not the band-limited ringing around it.
bool RisingEdge(const std::vector<float>& s, std::size_t i) { return s[i - 1] < -0.05f && s[i] >= 0; }

// Mean frequency between two frames, from the rising zero crossings.
double FrequencyBetween(const std::vector<float>& s, std::size_t from, std::size_t to) {
  std::vector<double> crossings;
  for (std::size_t i = from + 1; i < to; ++i)
    if (RisingEdge(s, i)) crossings.push_back(static_cast<double>(i - 1) + s[i - 1] / (s[i - 1] - s[i]));
  if (crossings.size() < 2) return 0;
  return (static_cast<double>(crossings.size()) - 1) * kSampleRate / (crossings.back() - crossings.front());
}

TEST(SquareSynth, TheWarbleChangesToneAtTheExactFrames) {
  Offline o;
  std::vector<SynthEvent> script;
  std::uint64_t frame = 1000;
  for (int k = 1; k <= 10; ++k)
    for (int hz : {110 - 10 * k, 310 - 10 * k, 210 - 10 * k}) {
      if (hz > 18) script.push_back({frame, static_cast<std::uint16_t>(hz)});
      frame += std::size_t{45} * kFramesPerMs;
    }
  script.push_back({frame, 0});
  for (const SynthEvent& e : script) o.Post(e.frame, e.hz);
  o.Render(frame + 2000);
  ASSERT_EQ(o.applied.size(), script.size());
  for (std::size_t i = 0; i < script.size(); ++i) {
    EXPECT_EQ(o.applied[i].frame, script[i].frame) << i;
    EXPECT_EQ(o.applied[i].hz, script[i].hz) << i;
  }
  // And each tone sounds at its pitch: 300 Hz in the second slot.
  const double hz = FrequencyBetween(o.out, 1000 + 2160 + 300, 1000 + 2 * 2160);
  EXPECT_NEAR(hz, 300, 3);
}

TEST(SquareSynth, EverySirenStepIsHeard) {
  Offline o;
  std::uint64_t frame = 500;
  int steps = 0;
  for (int hz = 400; hz <= 2100; hz += 10, ++steps, frame += kFramesPerMs)
    o.Post(frame, static_cast<std::uint16_t>(hz));
  o.Post(frame, 0);
  o.Render(frame + 100);
  ASSERT_EQ(steps, 171);
  ASSERT_EQ(o.applied.size(), 172u);
  for (std::size_t i = 1; i < 171; ++i) EXPECT_EQ(o.applied[i].frame - o.applied[i - 1].frame, 48u);
}

TEST(SquareSynth, AboveHearingIsExactSilence) {
  Offline o;
  o.Post(100, 65526);
  o.Post(148, 0);
  o.Post(200, 20001);
  o.Render(4000);
  for (float s : o.out) ASSERT_EQ(s, 0.0f);
}

TEST(SquareSynth, PhaseRunsOnAcrossAChange) {
  // A change of pitch in mid-cycle makes no jump of its own.
  Offline o;
  o.Post(0, 1000);
  o.Post(1000 + 7, 1500);
  o.Render(3000);
  float largest = 0;
  for (std::size_t i = 1100 - 60; i < 1100 + 60; ++i) largest = std::max(largest, std::abs(o.out[i]));
  EXPECT_LT(largest, SquareSynth::kLevel * 1.2f);
  EXPECT_NEAR(FrequencyBetween(o.out, 200, 1000), 1000, 10);
  EXPECT_NEAR(FrequencyBetween(o.out, 1200, 3000), 1500, 15);
}

TEST(SquareSynth, SilenceAfterToneOff) {
  constexpr std::size_t kTenth = kSampleRate / 10;  // frames in 100 ms
  Offline o;
  o.Post(0, 440);
  o.Post(kTenth, 0);
  o.Render(kTenth * 12);
  float tail = 0;
  for (std::size_t i = o.out.size() - kTenth; i < o.out.size(); ++i)
    tail = std::max(tail, std::abs(o.out[i]));
  EXPECT_LT(tail, 1e-3f);  // the DC blocker's tail has died away
}

TEST(Speaker, ThroughTheDiskDriver) {
  testing::DiskRecording recording;
  ASSERT_TRUE(recording.Made());
  {
    std::unique_ptr<Speaker> speaker = OpenSoundCard();
    if (!speaker) GTEST_SKIP() << "SDL has no disk audio driver here";
    speaker->ToneOn(1000);
    std::this_thread::sleep_until(speaker->Advance(100));
    speaker->ToneOff();
    std::this_thread::sleep_until(speaker->Advance(50));
    speaker->Stop();
  }
  const std::vector<float> samples = recording.Samples();
  ASSERT_GT(samples.size(), 4800u);
  // A 1000 Hz tone of at least the 100 ms asked for (the disk driver runs
  // faster than real time, so the cursor may have had to jump ahead).
  std::size_t first = 0;
  while (first < samples.size() && samples[first] == 0) ++first;
  ASSERT_LT(first, samples.size());
  EXPECT_NEAR(FrequencyBetween(samples, first, samples.size()), 1000, 5);
  std::size_t crossings = 0;
  for (std::size_t i = first + 1; i < samples.size(); ++i) crossings += RisingEdge(samples, i);
  EXPECT_GE(crossings, 99u);
  float peak = 0;
  for (float v : samples) peak = std::max(peak, std::abs(v));
  EXPECT_NEAR(peak, SquareSynth::kLevel, 0.1);
}

// The opening chime as a user hears it through the sound card, recorded by
// the disk driver at its own pace: every tone change posted in time for its
// frame, so the recording is the synth's own render of the script, sample
// for sample, with nothing missing.
TEST(Speaker, TheChimeThroughTheDiskDriverIsTheSynthsRenderSampleForSample) {
  struct Note {
    std::uint16_t hz, ms;
  };
  const std::vector<Note> chime = {{2000, 300}, {500, 100}, {4000, 100}, {1000, 200}};
  Offline offline;
  std::uint64_t frame = 0;
  for (const Note& n : chime) {
    offline.Post(frame, n.hz);
    frame += n.ms * static_cast<std::uint64_t>(kFramesPerMs);
  }
  offline.Post(frame, 0);
  const std::size_t compared = frame + std::size_t{50} * kFramesPerMs;
  offline.Render(compared + 1000);

  testing::DiskRecording recording;
  ASSERT_TRUE(recording.Made());
  {
    std::unique_ptr<Speaker> speaker = OpenSoundCard();
    if (!speaker) GTEST_SKIP() << "SDL has no disk audio driver here";
    for (const Note& n : chime) {
      speaker->ToneOn(n.hz);
      std::this_thread::sleep_until(speaker->Advance(n.ms));
    }
    speaker->ToneOff();
    std::this_thread::sleep_until(speaker->Advance(100));
    speaker->Stop();
    EXPECT_TRUE(speaker->Finish());
  }
  const std::vector<float> heard = recording.Samples();
  std::size_t from = 0;
  std::size_t want_from = 0;
  while (from < heard.size() && heard[from] == 0) ++from;
  while (offline.out[want_from] == 0) ++want_from;
  ASSERT_GE(heard.size(), from + compared) << "the recording ends early";
  std::size_t differing = 0;
  std::size_t first_difference = 0;
  for (std::size_t k = 0; k < compared; ++k) {
    if (std::abs(heard[from + k] - offline.out[want_from + k]) > 1e-6f && differing++ == 0)
      first_difference = k;
  }
  EXPECT_EQ(differing, 0u) << "first at " << first_difference / kFramesPerMs << " ms into the chime";
}

TEST(SquareSynth, BeepsQueueAndOnlyAFewWait) {
  // Beeps posted at one frame sound one after another, a short silence
  // between them; past the few that may wait, more are dropped.
  for (int posted : {2, 6}) {
    SCOPED_TRACE(posted);
    Offline o;
    for (int i = 0; i < posted; ++i) ASSERT_TRUE(o.ring.Push({100, pc::kBeepHz, SynthEvent::kBeep}));
    o.Render(std::size_t{2} * kSampleRate);
    std::size_t beeps = 0;
    std::size_t quiet = SquareSynth::kBeepGap;  // frames since the last sound
    for (float s : o.out) {
      if (std::abs(s) >= 0.05f) {
        if (quiet >= SquareSynth::kBeepGap / 2) ++beeps;
        quiet = 0;
      } else {
        ++quiet;
      }
    }
    EXPECT_EQ(beeps, static_cast<std::size_t>(std::min(posted, 1 + SquareSynth::kMaxWaitingBeeps)));
  }
}

// The device through a private PulseAudio server: it rests while the
// speaker is silent and the program waits, not while a tone sounds, and
// the first tone after a rest starts the new device's timeline cleanly.
TEST(Speaker, RestsWhenSilentAndStartsAfreshAfter) {
  testing::PulseServer pulse;
  if (!pulse.Running()) GTEST_SKIP() << "pulseaudio cannot start here:\n" << pulse.Log();
  pulse.UseInThisProcess();
  std::vector<SynthEvent> applied;
  applied.reserve(64);
  SpeakerProbe probe;
  probe.applied = &applied;
  std::unique_ptr<Speaker> speaker = OpenSoundCard(&probe);
  ASSERT_TRUE(speaker);
  // Whether callbacks still come, over a stretch well past the rest's tail.
  auto playing = [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    const auto before = probe.callbacks.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return probe.callbacks.load() > before;
  };
  speaker->ToneOn(800);
  std::this_thread::sleep_until(speaker->Advance(50));
  speaker->Idle();  // a wait for a key with the tone on: it sounds on
  EXPECT_TRUE(playing());
  speaker->ToneOff();
  speaker->Idle();  // silent now: the device rests
  EXPECT_FALSE(playing());
  EXPECT_EQ(probe.openings.load(), 1);
  speaker->Resync();
  const std::size_t before = applied.size();
  speaker->ToneOn(1500);
  std::this_thread::sleep_until(speaker->Advance(100));
  speaker->ToneOff();
  std::this_thread::sleep_until(speaker->Advance(50));
  speaker->Stop();
  EXPECT_TRUE(speaker->Finish());
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("PULSE_SERVER");
  EXPECT_EQ(probe.openings.load(), 2);
  // The new device heard the new tone and nothing older, from its first
  // buffers on (a sound server fills its own buffer first), for exactly its
  // length.
  ASSERT_EQ(applied.size(), before + 2);
  EXPECT_EQ(applied[before].hz, 1500);
  EXPECT_LE(applied[before].frame, 4u * static_cast<std::uint64_t>(probe.buffer_frames.load()));
  EXPECT_EQ(applied[before + 1].hz, 0);
  EXPECT_EQ(applied[before + 1].frame - applied[before].frame, 100u * kFramesPerMs);
}

}  // namespace
}  // namespace chato
