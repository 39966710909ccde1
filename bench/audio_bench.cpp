// The speaker engine, measured: the warble, the fanfare and 340 siren steps
// through the real engine into SDL's disk driver, then the recording
// analysed against the script; and the latency of a tone change through a
// private PulseAudio server with a null sink, the path users run.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bench_platform.h"
#include "../tests/e2e/pulse_server.h"
#include "platform/sdl/sound_card.h"
#include "platform/audio/synth.h"
#include "console/console.h"
#include "chat/sound_effects.h"
#include "chat/chat_state.h"

using namespace chato;

namespace {

void Fft(std::vector<std::complex<double>>& a) {
  const std::size_t n = a.size();
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const double ang = -2 * std::numbers::pi / static_cast<double>(len);
    const std::complex<double> wl(std::cos(ang), std::sin(ang));
    for (std::size_t i = 0; i < n; i += len) {
      std::complex<double> w(1);
      for (std::size_t k = 0; k < len / 2; ++k, w *= wl) {
        const auto u = a[i + k], v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
    }
  }
}

// The strongest component that is not a harmonic, relative to the
// fundamental, in dB, for a steady tone rendered offline.
double AliasLevel(std::uint16_t hz) {
  EventRing ring;
  SquareSynth synth;
  ring.Push({0, hz});
  constexpr std::size_t n = 32768;
  std::vector<float> samples(4800 + n);
  synth.Render(samples.data(), static_cast<int>(samples.size()), 0, ring);
  std::vector<std::complex<double>> spectrum(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double x = 2 * std::numbers::pi * static_cast<double>(i) / (n - 1);
    const double w = 0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
    spectrum[i] = samples[4800 + i] * w;
  }
  Fft(spectrum);
  const double bin_hz = static_cast<double>(kSampleRate) / n;
  auto magnitude = [&](std::size_t b) { return std::abs(spectrum[b]); };
  const auto fundamental_bin = static_cast<std::size_t>(std::lround(hz / bin_hz));
  double fundamental = 0;
  for (std::size_t b = fundamental_bin - 3; b <= fundamental_bin + 3; ++b) fundamental = std::max(fundamental, magnitude(b));
  double worst = 0;
  for (std::size_t b = static_cast<std::size_t>(20 / bin_hz); b < static_cast<std::size_t>(20000 / bin_hz); ++b) {
    const double f = static_cast<double>(b) * bin_hz;
    const double harmonic = std::round(f / hz);
    if (harmonic >= 1 && std::abs(f - harmonic * hz) < 8 * bin_hz) continue;  // a harmonic's main lobe
    worst = std::max(worst, magnitude(b));
  }
  return 20 * std::log10(worst / fundamental);
}

// From the program's ToneOn (or ToneOff), right after a pause ends as in
// every scene, to the callback that hands the change's first sample to the
// sound server.
void Latency(const char* where) {
  std::vector<ToneEvent> applied;
  std::vector<std::int64_t> applied_ns;
  applied.reserve(1024);
  applied_ns.reserve(1024);
  SpeakerProbe probe;
  probe.applied = &applied;
  probe.applied_ns = &applied_ns;
  std::unique_ptr<Speaker> speaker = OpenSoundCard(&probe);
  if (!speaker) {
    std::printf("tone latency [%s]: no device\n", where);
    return;
  }
  std::vector<std::int64_t> asked;
  std::vector<int> pauses;
  std::this_thread::sleep_until(speaker->Advance(500));  // past the device's start
  for (int i = 0; i < 200; ++i) {
    pauses.push_back(20 + i % 7);
    std::this_thread::sleep_until(speaker->Advance(static_cast<std::uint16_t>(pauses.back())));
    asked.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now().time_since_epoch()).count());
    if (i % 2 == 0)
      speaker->ToneOn(static_cast<std::uint16_t>(1000 + i));
    else
      speaker->ToneOff();
  }
  // Then after rests: the device closed while the program waits for a key,
  // and opened again by the next tone.
  const int openings = probe.openings.load();
  std::vector<std::int64_t> after_rest;
  for (int i = 0; i < 10; ++i) {
    speaker->Idle();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    speaker->Resync();
    after_rest.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now().time_since_epoch()).count());
    speaker->ToneOn(1200);
    std::this_thread::sleep_until(speaker->Advance(50));
    speaker->ToneOff();
    std::this_thread::sleep_until(speaker->Advance(20));
  }
  std::this_thread::sleep_until(speaker->Advance(200));
  speaker->Stop();
  speaker->Finish();
  if (applied.size() == asked.size() + 2 * after_rest.size()) {
    double rest_sum = 0, rest_worst = 0;
    for (std::size_t i = 0; i < after_rest.size(); ++i) {
      const double ms = static_cast<double>(applied_ns[asked.size() + 2 * i] - after_rest[i]) / 1e6;
      rest_sum += ms;
      rest_worst = std::max(rest_worst, ms);
    }
    std::printf("tone latency [%s] after a rest (%d reopenings for 10 rests): mean %.2f ms (target 6 or less: %.2f"
                " of it), worst %.2f ms\n",
                where, probe.openings.load() - openings, rest_sum / 10, rest_sum / 10 / 6, rest_worst);
  }
  applied.resize(std::min(applied.size(), asked.size()));
  if (applied.size() != asked.size()) {
    std::printf("tone latency [%s]: %zu changes applied for %zu asked: the device stopped consuming after %ld"
                " callbacks in %d openings (the program went on, silent)\n",
                where, applied.size(), asked.size(), static_cast<long>(probe.callbacks.load()), probe.openings.load());
    return;
  }
  // On time as well as soon: each change at its frame, none late.
  double boundary = 0;
  for (std::size_t i = 1; i < applied.size(); ++i) {
    const double got = static_cast<double>(applied[i].frame - applied[i - 1].frame) / kFramesPerMs;
    boundary = std::max(boundary, std::abs(got - pauses[i]));
  }
  std::printf("tone latency [%s]: largest tone-boundary error %.3f ms (target under 0.05)\n", where, boundary);
  double sum = 0, worst = 0;
  for (std::size_t i = 0; i < asked.size(); ++i) {
    const double ms = static_cast<double>(applied_ns[i] - asked[i]) / 1e6;
    sum += ms;
    worst = std::max(worst, ms);
  }
  const double mean = sum / static_cast<double>(asked.size());
  const double buffer_ms = probe.buffer_frames.load() * 1000.0 / kSampleRate;
  std::printf("tone latency [%s], ToneOn to its first sample leaving the program (%d-frame buffer of %.2f ms):"
              " mean %.2f ms (target 6 or less: %.2f of it), worst %.2f ms (%.2f of it)\n",
              where, probe.buffer_frames.load(), buffer_ms, mean, mean / 6, worst, worst / 6);
  std::printf("the screen runs ahead of the sound leaving the program by at most %.2f ms = %.2f buffers"
              " (the device's own buffering comes on top)\n",
              worst, worst / buffer_ms);
}

}  // namespace

int main() {
  char path[] = "/tmp/chato-bench-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return 1;
  close(fd);
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", path, 1);
  std::vector<ToneEvent> applied;
  applied.reserve(1 << 16);
  SpeakerProbe probe;
  probe.applied = &applied;
  std::unique_ptr<Speaker> speaker = OpenSoundCard(&probe);
  if (!speaker) {
    std::puts("no SDL disk driver");
    return 1;
  }
  bench::BenchPlatform platform(*speaker);
  AttachConsole(platform);

  PlayWarble();
  PlayFanfare();
  Pause(500);  // silence, so the siren's first steps are heard on their own
  // The first alarm's sweep: from 0 Hz falling, as a run begins.
  chat.SirenFrequency = 0;
  chat.SirenRising = false;
  for (int step = 0; step < 340; ++step) {
    ToneOn(static_cast<std::uint16_t>(chat.SirenFrequency));
    Pause(1);
    chat.SirenFrequency = static_cast<std::int16_t>(chat.SirenFrequency + (chat.SirenRising ? 10 : -10));
    if (chat.SirenFrequency >= 2100) chat.SirenRising = false;
    if (chat.SirenFrequency <= 400) chat.SirenRising = true;
  }
  ToneOff();
  Pause(100);
  speaker->Stop();
  speaker->Finish();  // the recording closed

  std::ifstream in(path, std::ios::binary);
  std::vector<float> recording;
  for (float s; in.read(reinterpret_cast<char*>(&s), sizeof s);) recording.push_back(s);
  unlink(path);

  const auto& script = platform.script;
  if (applied.size() != script.size() || script.empty()) {
    std::printf("the engine applied %zu tone changes for %zu asked\n", applied.size(), script.size());
    return 1;
  }
  double worst_ms = 0;
  for (std::size_t i = 0; i < script.size(); ++i) {
    const double got = static_cast<double>(applied[i].frame - applied[0].frame) / kFramesPerMs;
    const double want = static_cast<double>(script[i].at_ms - script[0].at_ms);
    worst_ms = std::max(worst_ms, std::abs(got - want));
  }
  const double recorded_ms = static_cast<double>(applied.back().frame - applied.front().frame) / kFramesPerMs;
  const double scripted_ms = static_cast<double>(script.back().at_ms - script.front().at_ms);

  // The 65526 Hz step: what the recording holds while it is asked for.
  double step_peak = 0;
  for (std::size_t i = 0; i + 1 < applied.size(); ++i)
    if (applied[i].hz == 65526)
      for (std::uint64_t f = applied[i].frame; f < applied[i + 1].frame && f < recording.size(); ++f)
        step_peak = std::max(step_peak, static_cast<double>(std::abs(recording[f])));

  double worst_alias = -1000;
  for (std::uint16_t hz : {530, 560, 595, 1260, 1340, 1420, 2250, 2385, 2520, 3560, 3780, 4000})
    worst_alias = std::max(worst_alias, AliasLevel(hz));

  const double callback_us = static_cast<double>(probe.callback_ns) / 1000.0 / static_cast<double>(probe.callbacks);
  const double buffer_us = probe.buffer_frames.load() * 1e6 / kSampleRate;

  std::printf("tone changes: %zu, all applied\n", applied.size());
  std::printf("largest tone-boundary error: %.3f ms (target under 0.05)\n", worst_ms);
  std::printf("tempo recorded/scripted: %.1f / %.1f ms = %.4f (target 1.000)\n", recorded_ms, scripted_ms,
              recorded_ms / scripted_ms);
  std::printf("worst alias at 530-4000 Hz: %.1f dB below the fundamental (target below -60)\n", -worst_alias);
  std::printf("65526 Hz step: peak %s (target silent, under -120 dBFS)\n",
              step_peak == 0 ? "exactly 0" : (std::to_string(20 * std::log10(step_peak)) + " dBFS").c_str());
  std::printf("callback: %.1f us per %d-frame buffer of %.0f us = %.3f%% (target under 1%%)\n", callback_us,
              probe.buffer_frames.load(), buffer_us, 100 * callback_us / buffer_us);
  // The disk driver paces itself like a card; then the sound server.
  setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
  Latency("SDL disk driver");
  {
    chato::testing::PulseServer pulse;
    if (pulse.Running()) {
      pulse.UseInThisProcess();
      Latency("PulseAudio null sink");
    } else {
      std::printf("tone latency [PulseAudio]: pulseaudio could not start, not measured\n%s", pulse.Log().c_str());
    }
  }
  return 0;
}
