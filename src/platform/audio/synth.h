// The speaker's voice: a band-limited square wave rendered sample by
// sample, with every tone change applied at its exact frame.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "console/pc_facts.h"

namespace chato {

inline constexpr int kSampleRate = 48000;
inline constexpr int kFramesPerMs = kSampleRate / 1000;

// A change the synth takes on its frame: the tone (0 Hz: silence) or a beep.
struct SynthEvent {
  enum Kind : std::uint8_t { kTone, kBeep };
  std::uint64_t frame;
  std::uint16_t hz;  // 0: silence
  Kind kind = kTone;
};

// A single-producer, single-consumer queue of tone events: the program
// posts, the audio callback takes. No locks, no allocation after start.
class EventRing {
 public:
  bool Push(const SynthEvent& e);
  // The oldest event, if any, without taking it.
  const SynthEvent* Peek() const;
  void Pop();

 private:
  static constexpr std::uint32_t kCapacity = 4096;
  std::array<SynthEvent, kCapacity> events_{};
  std::atomic<std::uint32_t> head_{0};  // next to read
  std::atomic<std::uint32_t> tail_{0};  // next to write
};

class SquareSynth {
 public:
  SquareSynth();

  // Renders `frames` samples starting at frame `start`, taking from the ring
  // every event due by each frame. Called from the audio callback.
  void Render(float* out, int frames, std::uint64_t start, EventRing& ring);
  // Every event as it takes effect, for tests and measurements (never set
  // in a real run: it allocates).
  std::vector<SynthEvent>* applied = nullptr;

  static constexpr float kLevel = 0.25f;  // a quarter of full scale
  static constexpr std::uint16_t kAudible = pc::kAudibleHz;
  // The console's beep, in frames; one posted while another sounds waits.
  static constexpr std::uint64_t kBeepFrames = pc::kBeepLength.count() * kFramesPerMs;
  static constexpr std::uint64_t kBeepGap = pc::kBeepGap.count() * kFramesPerMs;
  static constexpr int kMaxWaitingBeeps = pc::kMaxWaitingBeeps;

 private:
  struct Voice {
    double phase = 0;      // 0..1; the first half of the cycle is high
    double increment = 0;  // cycles per sample; 0 when silent
    float Level() const { return increment == 0 ? 0.0f : (phase < 0.5 ? kLevel : -kLevel); }
  };
  void Apply(const SynthEvent& e, std::uint64_t frame);
  void StartBeep(std::uint16_t hz, std::uint64_t frame);
  void SetFrequency(Voice& v, std::uint16_t hz, double edge_time);
  void Step(Voice& v, double sample_start);
  void AddStep(double time, std::uint64_t jump_sample, float jump);

  // The band-limited step (an integrated windowed sinc), oversampled.
  static constexpr int kTaps = 32;  // samples of ringing around each edge
  static constexpr int kOversampling = 64;
  static constexpr int kDelay = kTaps / 2;  // output lags the naive wave by this
  std::array<float, kTaps * kOversampling + 1> step_{};

  Voice tone_;
  Voice beep_;
  std::uint64_t beep_ends_ = 0;
  int beeps_waiting_ = 0;
  std::uint16_t beep_hz_ = 0;
  std::uint64_t now_ = 0;               // the naive wave's next sample
  std::array<float, 64> correction_{};  // ring of pending corrections, indexed by sample
  std::array<float, 64> naive_{};       // naive samples waiting out the delay
  float dc_in_ = 0, dc_out_ = 0;
};

}  // namespace chato
