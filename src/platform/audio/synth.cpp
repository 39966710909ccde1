#include "platform/audio/synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace chato {
namespace {

// The step's sines and cosines, without the maths library's: its sine,
// made for any argument, brings a reduction and a table that would weigh
// more than the rest of the synth in the page's download. These arguments
// stay within 50 radians: a quarter turn is taken off in two parts (the
// first short enough that the quotient times it is exact), and a series
// gives the rest within two units of the last place. The step comes out
// the same to the bit as with the library's, glibc's or the page's (the
// chime's recording checks it).
constexpr int kTerms = 12;  // |r| <= pi/4: the 13th term is below 1e-24
template <int first>
constexpr std::array<double, kTerms> SeriesOf() {
  std::array<double, kTerms> c{};
  double factorial = 1;
  for (int n = 1; n <= first; ++n) factorial *= n;
  for (int k = 0; k < kTerms; ++k) {
    c[static_cast<std::size_t>(k)] = (k % 2 == 0 ? 1 : -1) / factorial;
    factorial *= (first + 2 * k + 1) * (first + 2 * k + 2);
  }
  return c;
}

double Quadrant(double x, int quarter_turns) {
  constexpr double kHalfPiHigh = 0x1.921fb544p+0;
  constexpr double kHalfPiLow = 0x1.0b4611a626331p-34;  // pi/2 - kHalfPiHigh
  const double q = std::nearbyint(x * (2 / std::numbers::pi));
  const double r = (x - q * kHalfPiHigh) - q * kHalfPiLow;
  const int quadrant = (static_cast<int>(q) + quarter_turns) & 3;
  // sin r for an even quadrant, cos r for an odd one; the second half turn negated.
  static constexpr auto kSin = SeriesOf<1>();
  static constexpr auto kCos = SeriesOf<0>();
  const auto& c = quadrant % 2 == 0 ? kSin : kCos;
  double p = c[kTerms - 1];
  for (int k = kTerms - 2; k >= 0; --k) p = p * r * r + c[static_cast<std::size_t>(k)];
  if (quadrant % 2 == 0) p *= r;
  return quadrant >= 2 ? -p : p;
}

double Sin(double x) { return Quadrant(x, 0); }
double Cos(double x) { return Quadrant(x, 1); }

}  // namespace

bool EventRing::Push(const SynthEvent& e) {
  const std::uint32_t tail = tail_.load(std::memory_order_relaxed);
  if (tail - head_.load(std::memory_order_acquire) >= kCapacity) return false;
  events_[tail % kCapacity] = e;
  tail_.store(tail + 1, std::memory_order_release);
  return true;
}

const SynthEvent* EventRing::Peek() const {
  const std::uint32_t head = head_.load(std::memory_order_relaxed);
  if (head == tail_.load(std::memory_order_acquire)) return nullptr;
  return &events_[head % kCapacity];
}

void EventRing::Pop() { head_.store(head_.load(std::memory_order_relaxed) + 1, std::memory_order_release); }

SquareSynth::SquareSynth() {
  // A Blackman-windowed sinc, cut off a little below Nyquist, integrated into
  // a step; the residual is what the ideal step lacks.
  constexpr int n = kTaps * kOversampling;
  constexpr double cutoff = 0.90;  // of Nyquist
  std::array<double, n + 1> impulse{};
  double sum = 0;
  for (int i = 0; i <= n; ++i) {
    const double t = static_cast<double>(i) / kOversampling - kTaps / 2.0;  // in samples
    const double x = std::numbers::pi * cutoff * t;
    const double sinc = t == 0 ? 1.0 : Sin(x) / x;
    const double w =
        0.42 - 0.5 * Cos(2 * std::numbers::pi * i / n) + 0.08 * Cos(4 * std::numbers::pi * i / n);
    impulse[static_cast<std::size_t>(i)] = sinc * w;
    sum += impulse[static_cast<std::size_t>(i)];
  }
  double acc = 0;
  for (int i = 0; i <= n; ++i) {
    acc += impulse[static_cast<std::size_t>(i)] / sum;
    step_[static_cast<std::size_t>(i)] = static_cast<float>(acc);
  }
  step_[static_cast<std::size_t>(n)] = 1;
}

void SquareSynth::AddStep(double time, std::uint64_t jump_sample, float jump) {
  // The naive wave jumps at a whole sample; the band-limited step is centred
  // on the exact time. The difference goes into the samples around it, all
  // still ahead of the output thanks to the delay.
  const auto first = static_cast<std::int64_t>(jump_sample) - kDelay;
  const auto last = static_cast<std::int64_t>(jump_sample) + kDelay;
  for (std::int64_t m = first; m <= last; ++m) {
    if (m < 0 || m < static_cast<std::int64_t>(now_) - kDelay) continue;  // already played
    const double pos = std::clamp((static_cast<double>(m) - time + kDelay) * kOversampling, 0.0,
                                  static_cast<double>(step_.size() - 1));
    const auto i = std::min(static_cast<std::size_t>(pos), step_.size() - 2);
    const double frac = pos - static_cast<double>(i);
    const double band_limited = step_[i] * (1 - frac) + step_[i + 1] * frac;
    const double naive = m >= static_cast<std::int64_t>(jump_sample) ? 1.0 : 0.0;
    correction_[static_cast<std::size_t>(m) % correction_.size()] +=
        jump * static_cast<float>(band_limited - naive);
  }
}

void SquareSynth::SetFrequency(Voice& v, std::uint16_t hz, double edge_time) {
  const float before = v.Level();
  // Above hearing the speaker cone cannot follow: silence, not aliases.
  v.increment = (hz == 0 || hz > kAudible) ? 0.0 : static_cast<double>(hz) / kSampleRate;
  const float after = v.Level();
  if (after != before)
    AddStep(edge_time, static_cast<std::uint64_t>(std::llround(edge_time)), after - before);
}

void SquareSynth::Apply(const SynthEvent& e, std::uint64_t frame) {
  if (applied) applied->push_back({frame, e.hz, e.kind});
  const double edge = static_cast<double>(frame) - 0.5;  // between the old sample and the new
  if (e.kind == SynthEvent::kBeep) {
    beep_hz_ = e.hz;
    if (beep_.increment != 0 || beeps_waiting_ > 0 || (beep_ends_ != 0 && frame < beep_ends_ + kBeepGap)) {
      if (beeps_waiting_ < kMaxWaitingBeeps) ++beeps_waiting_;
    } else {
      StartBeep(e.hz, frame);
    }
  } else {
    SetFrequency(tone_, e.hz, edge);  // the phase runs on: no click at a change
  }
}

void SquareSynth::StartBeep(std::uint16_t hz, std::uint64_t frame) {
  beep_.phase = 0;  // each beep starts its cycle afresh, as a new beep
  SetFrequency(beep_, hz, static_cast<double>(frame) - 0.5);
  beep_ends_ = frame + kBeepFrames;
}

void SquareSynth::Step(Voice& v, double sample_start) {
  if (v.increment == 0) return;
  const double before = v.phase;
  const double after = before + v.increment;
  const auto sample = static_cast<std::uint64_t>(sample_start) + 1;  // where the naive wave jumps
  if (before < 0.5 && after >= 0.5) {
    AddStep(sample_start + (0.5 - before) / v.increment, sample, -2 * kLevel);
  } else if (after >= 1.0) {
    AddStep(sample_start + (1.0 - before) / v.increment, sample, 2 * kLevel);
  }
  v.phase = after >= 1.0 ? after - 1.0 : after;
}

void SquareSynth::Render(float* out, int frames, std::uint64_t start, EventRing& ring) {
  for (int k = 0; k < frames; ++k) {
    const std::uint64_t frame = start + static_cast<std::uint64_t>(k);
    while (const SynthEvent* e = ring.Peek()) {
      if (e->frame > frame) break;
      Apply(*e, frame);  // a late event takes effect now
      ring.Pop();
    }
    if (beep_.increment != 0 && frame >= beep_ends_) SetFrequency(beep_, 0, static_cast<double>(frame) - 0.5);
    if (beeps_waiting_ > 0 && beep_.increment == 0 && frame >= beep_ends_ + kBeepGap) {
      --beeps_waiting_;
      StartBeep(beep_hz_, frame);
    }
    // The naive wave at this frame: edges inside the sample before it.
    now_ = frame;
    Step(tone_, static_cast<double>(frame) - 1.0);
    Step(beep_, static_cast<double>(frame) - 1.0);
    naive_[frame % naive_.size()] = tone_.Level() + beep_.Level();
    // Out goes the sample kDelay behind, now that every edge near it is in.
    const std::uint64_t ready = frame - kDelay;
    float x = 0;
    if (frame >= static_cast<std::uint64_t>(kDelay)) {
      float& c = correction_[ready % correction_.size()];
      x = naive_[ready % naive_.size()] + c;
      c = 0;
    }
    // A DC blocker: the speaker's square wave sits off centre otherwise.
    float y = x - dc_in_ + 0.9995f * dc_out_;
    if (std::abs(y) < 1e-9f) y = 0;  // the tail is inaudible long before: no denormals, true silence
    dc_in_ = x;
    dc_out_ = y;
    out[k] = y;
  }
}

}  // namespace chato
