// The speaker engine, measured: the warble, the fanfare and 340 siren steps
// through the real engine into SDL's disk driver, then the recording
// analysed against the script; the latency of a tone change through a
// private PulseAudio server with a null sink, the path users run; the
// opening chime over and over, recorded through PulseAudio (a pipe sink
// read by cat) and through the disk driver, on an idle machine and with 8
// busy processes, each recording compared sample by sample with the synth
// rendered offline; and what the engine and the server cost at rest.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "../tests/e2e/proc_stat.h"
#include "../tests/e2e/pulse_server.h"
#include "bench_platform.h"
#include "chat/chat_state.h"
#include "chat/sound_effects.h"
#include "console/console.h"
#include "platform/audio/synth.h"
#include "platform/sdl/sound_card.h"

using namespace chato;
using chato::testing::CpuSecondsOf;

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
        const auto u = a[i + k];
        const auto v = a[i + k + len / 2] * w;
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
  for (std::size_t b = fundamental_bin - 3; b <= fundamental_bin + 3; ++b)
    fundamental = std::max(fundamental, magnitude(b));
  double worst = 0;
  for (auto b = static_cast<std::size_t>(20 / bin_hz); b < static_cast<std::size_t>(20000 / bin_hz); ++b) {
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
  std::vector<SynthEvent> applied;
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
    asked.push_back(
        std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now().time_since_epoch()).count());
    if (i % 2 == 0)
      speaker->ToneOn(static_cast<std::uint16_t>(1000 + i));
    else
      speaker->ToneOff();
  }
  // Then keys, as the piano takes them: after a wait of no set length, a
  // tone at once, the device still playing.
  std::mt19937 random(7);
  std::vector<std::int64_t> pressed;
  for (int i = 0; i < 20; ++i) {
    std::this_thread::sleep_for(std::chrono::microseconds(30000 + random() % 20000));
    speaker->Resync();
    pressed.push_back(
        std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now().time_since_epoch()).count());
    speaker->ToneOn(static_cast<std::uint16_t>(300 + i));
    std::this_thread::sleep_until(speaker->Advance(20));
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
    after_rest.push_back(
        std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now().time_since_epoch()).count());
    speaker->ToneOn(1200);
    std::this_thread::sleep_until(speaker->Advance(50));
    speaker->ToneOff();
    std::this_thread::sleep_until(speaker->Advance(20));
  }
  std::this_thread::sleep_until(speaker->Advance(200));
  speaker->Stop();
  speaker->Finish();
  const std::size_t keys_from = asked.size();
  const std::size_t rests_from = keys_from + 2 * pressed.size();
  if (applied.size() == rests_from + 2 * after_rest.size()) {
    // Mean and worst, in ms, from each moment to the first sample of the
    // tone it started (every tone is followed by its silence).
    auto delays = [&](std::size_t first, const std::vector<std::int64_t>& moments) {
      double sum = 0;
      double worst = 0;
      for (std::size_t i = 0; i < moments.size(); ++i) {
        const double ms = static_cast<double>(applied_ns[first + 2 * i] - moments[i]) / 1e6;
        sum += ms;
        worst = std::max(worst, ms);
      }
      return std::pair{sum / static_cast<double>(moments.size()), worst};
    };
    const auto [key_mean, key_worst] = delays(keys_from, pressed);
    std::printf(
        "tone latency [%s] of a key's tone, to its first sample leaving the program: mean %.2f ms,"
        " worst %.2f ms (the device's own queue comes on top; target heard within 20)\n",
        where, key_mean, key_worst);
    const auto [rest_mean, rest_worst] = delays(rests_from, after_rest);
    std::printf(
        "tone latency [%s] after a rest (%d reopenings for %zu rests), to the first sample leaving the"
        " program: mean %.2f ms, worst %.2f ms\n",
        where, probe.openings.load() - openings, after_rest.size(), rest_mean, rest_worst);
  }
  applied.resize(std::min(applied.size(), asked.size()));
  if (applied.size() != asked.size()) {
    std::printf(
        "tone latency [%s]: %zu changes applied for %zu asked: the device stopped consuming after %ld"
        " callbacks in %d openings (the program went on, silent)\n",
        where, applied.size(), asked.size(), static_cast<long>(probe.callbacks.load()),
        probe.openings.load());
    return;
  }
  // On time as well as soon: each change at its frame, none late.
  double boundary = 0;
  for (std::size_t i = 1; i < applied.size(); ++i) {
    const double got = static_cast<double>(applied[i].frame - applied[i - 1].frame) / kFramesPerMs;
    boundary = std::max(boundary, std::abs(got - pauses[i]));
  }
  std::printf("tone latency [%s]: largest tone-boundary error %.3f ms (target under 0.05)\n", where,
              boundary);
  // The first changes come before the card's rate is measured: until
  // then a pause ends early by up to a twentieth of its length.
  constexpr std::size_t kRateKnown = 20;
  double sum = 0;
  double worst = 0;
  double worst_known = 0;
  for (std::size_t i = 0; i < asked.size(); ++i) {
    const double ms = static_cast<double>(applied_ns[i] - asked[i]) / 1e6;
    sum += ms;
    worst = std::max(worst, ms);
    if (i >= kRateKnown) worst_known = std::max(worst_known, ms);
  }
  const double mean = sum / static_cast<double>(asked.size());
  const double buffer_ms = probe.buffer_frames.load() * 1000.0 / kSampleRate;
  std::printf(
      "tone latency [%s], a scripted ToneOn (after its pause) to its first sample leaving the program"
      " (%d-frame buffer of %.2f ms): mean %.2f ms, worst %.2f ms\n",
      where, probe.buffer_frames.load(), buffer_ms, mean, worst);
  std::printf(
      "the screen runs ahead of the sound leaving the program by at most %.2f ms once the card's rate is"
      " known (target 16.7, one video frame; the device's own latency comes on top), %.2f ms before\n",
      worst_known, worst);
}

// The opening chime, as the program plays it at its start.
struct Note {
  std::uint16_t hz;
  std::uint16_t ms;
};
constexpr std::array<Note, 4> kChime = {{{2000, 300}, {500, 100}, {4000, 100}, {1000, 200}}};
constexpr std::size_t kChimeFrames = std::size_t{700} * kFramesPerMs;
// What is compared of each recording: the chime and the start of its tail.
constexpr std::size_t kComparedFrames = kChimeFrames + std::size_t{50} * kFramesPerMs;

std::vector<float> OfflineChime() {
  EventRing ring;
  SquareSynth synth;
  std::uint64_t frame = 0;
  for (const Note& n : kChime) {
    ring.Push({frame, n.hz});
    frame += n.ms * static_cast<std::uint64_t>(kFramesPerMs);
  }
  ring.Push({frame, 0});
  std::vector<float> out(kComparedFrames + 4800);
  synth.Render(out.data(), static_cast<int>(out.size()), 0, ring);
  return out;
}

// Processes that keep a core each busy, as a build in the background does.
class BusyLoops {
 public:
  explicit BusyLoops(int n) {
    for (int i = 0; i < n; ++i) {
      const pid_t pid = fork();
      if (pid == 0) {
        execlp("sh", "sh", "-c", "while :; do :; done", static_cast<char*>(nullptr));
        _exit(127);
      }
      if (pid > 0) pids_.push_back(pid);
    }
  }
  ~BusyLoops() {
    for (pid_t pid : pids_) kill(pid, SIGKILL);
    for (pid_t pid : pids_) waitpid(pid, nullptr, 0);
  }
  BusyLoops(const BusyLoops&) = delete;
  BusyLoops& operator=(const BusyLoops&) = delete;

 private:
  std::vector<pid_t> pids_;
};

struct ChimeRun {
  bool sounded = false;
  double boundary_ms = 0;  // the largest error of a tone boundary, as the synth applied them
  double latency_ms = 0;   // from the first ToneOn to its first sample leaving the program
};

// One start of the program, as far as its chime: a fresh device each time.
ChimeRun PlayChime() {
  std::vector<SynthEvent> applied;
  std::vector<std::int64_t> applied_ns;
  applied.reserve(64);
  applied_ns.reserve(64);
  SpeakerProbe probe;
  probe.applied = &applied;
  probe.applied_ns = &applied_ns;
  ChimeRun run;
  std::unique_ptr<Speaker> speaker = OpenSoundCard(&probe);
  if (!speaker) return run;
  const auto asked = SteadyClock::now();
  for (const Note& n : kChime) {
    speaker->ToneOn(n.hz);
    std::this_thread::sleep_until(speaker->Advance(n.ms));
  }
  speaker->ToneOff();
  std::this_thread::sleep_until(speaker->Advance(150));
  speaker->Stop();
  speaker->Finish();
  if (applied.size() != kChime.size() + 1) return run;
  run.sounded = true;
  for (std::size_t i = 0; i < kChime.size(); ++i) {
    const double got = static_cast<double>(applied[i + 1].frame - applied[i].frame) / kFramesPerMs;
    run.boundary_ms = std::max(run.boundary_ms, std::abs(got - kChime[i].ms));
  }
  run.latency_ms =
      static_cast<double>(
          applied_ns[0] -
          std::chrono::duration_cast<std::chrono::nanoseconds>(asked.time_since_epoch()).count()) /
      1e6;
  return run;
}

std::vector<float> ReadSamples(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<float> samples;
  for (float v; in.read(reinterpret_cast<char*>(&v), sizeof v);) samples.push_back(v);
  return samples;
}

struct Heard {
  int chimes = 0;       // found in the recordings
  int whole_exact = 0;  // equal to the offline render, sample for sample
  int dropouts = 0;     // stretches of silence of 1 ms or more inside a chime
  double worst_difference = 0;
  std::vector<double> where;  // ms into its chime, where each dropout began
};

// Every chime in a recording: sound after at least 100 ms of silence.
void Hear(const std::vector<float>& recording, const std::vector<float>& offline, Heard& heard) {
  std::size_t offline_start = 0;
  while (offline[offline_start] == 0) ++offline_start;
  std::size_t quiet = std::size_t{100} * kFramesPerMs;
  for (std::size_t i = 0; i < recording.size(); ++i) {
    if (recording[i] == 0) {
      ++quiet;
      continue;
    }
    if (quiet < std::size_t{100} * kFramesPerMs) {
      quiet = 0;
      continue;
    }
    quiet = 0;
    ++heard.chimes;
    double difference = 0;
    int dropouts = 0;
    std::size_t silent = 0;
    for (std::size_t k = 0; k < kComparedFrames; ++k) {
      const float got = i + k < recording.size() ? recording[i + k] : 0.0f;
      difference = std::max(difference, static_cast<double>(std::abs(got - offline[offline_start + k])));
      if (k < kChimeFrames) {
        silent = std::abs(got) < 1e-6f ? silent + 1 : 0;
        if (silent == static_cast<std::size_t>(kFramesPerMs)) {
          ++dropouts;
          heard.where.push_back(static_cast<double>(k + 1 - silent) / kFramesPerMs);
        }
      }
    }
    heard.dropouts += dropouts;
    heard.worst_difference = std::max(heard.worst_difference, difference);
    if (difference < 1e-5 && dropouts == 0) ++heard.whole_exact;
    i += kComparedFrames;
  }
}

void Report(const char* where, int busy, int runs, const std::vector<ChimeRun>& played, const Heard& heard) {
  double boundary = 0;
  double latency_sum = 0;
  double latency_worst = 0;
  int sounded = 0;
  for (const ChimeRun& r : played) {
    if (!r.sounded) continue;
    ++sounded;
    boundary = std::max(boundary, r.boundary_ms);
    latency_sum += r.latency_ms;
    latency_worst = std::max(latency_worst, r.latency_ms);
  }
  std::printf(
      "chime [%s, %d busy processes]: %d of %d whole and sample-exact (target all); %d found, %d dropouts"
      " (target 0); largest sample difference %.2g; worst tone-boundary error %.3f ms (target 0);"
      " first tone after opening the device, to its first sample leaving the program: mean %.1f ms,"
      " worst %.1f ms\n",
      where, busy, heard.whole_exact, runs, heard.chimes, heard.dropouts, heard.worst_difference, boundary,
      sounded ? latency_sum / sounded : 0.0, latency_worst);
  for (double ms : heard.where) std::printf("  a dropout %.1f ms into its chime\n", ms);
}

void ChimesThroughPulse(int busy, int runs, const std::vector<float>& offline) {
  char tmpl[] = "/tmp/chato-chime-XXXXXX";
  if (!mkdtemp(tmpl)) return;
  const std::string dir = tmpl;
  const std::string fifo = dir + "/sink";
  const std::string file = dir + "/recording";
  std::vector<ChimeRun> played;
  {
    chato::testing::PulseServer pulse(chato::testing::PulseServer::PipeSink(fifo));
    if (!pulse.Running()) {
      std::printf("chime [PulseAudio]: pulseaudio could not start, not measured\n%s", pulse.Log().c_str());
      return;
    }
    pulse.UseInThisProcess();
    const pid_t cat = fork();
    if (cat == 0) {
      execlp("sh", "sh", "-c", ("exec cat '" + fifo + "' > '" + file + "'").c_str(),
             static_cast<char*>(nullptr));
      _exit(127);
    }
    {
      BusyLoops loops(busy);
      for (int i = 0; i < runs; ++i) {
        played.push_back(PlayChime());
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the sink writes out what it has
    if (cat > 0) {
      kill(cat, SIGTERM);
      waitpid(cat, nullptr, 0);
    }
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("PULSE_SERVER");
  }
  Heard heard;
  Hear(ReadSamples(file), offline, heard);
  (void)!system(("rm -rf '" + dir + "'").c_str());
  Report("PulseAudio, pipe sink", busy, runs, played, heard);
}

void ChimesThroughDisk(int busy, int runs, const std::vector<float>& offline) {
  std::vector<ChimeRun> played;
  Heard heard;
  BusyLoops loops(busy);
  for (int i = 0; i < runs; ++i) {
    char path[] = "/tmp/chato-chime-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return;
    close(fd);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path, 1);
    played.push_back(PlayChime());
    Hear(ReadSamples(path), offline, heard);
    unlink(path);
  }
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("SDL_DISKAUDIOFILE");
  Report("SDL disk driver", busy, runs, played, heard);
}

// The engine and the server while the program waits for a key at the menu,
// its last sound played out.
void IdleCost() {
  chato::testing::PulseServer pulse;
  if (!pulse.Running()) {
    std::printf("idle cost: pulseaudio could not start, not measured\n");
    return;
  }
  pulse.UseInThisProcess();
  std::unique_ptr<Speaker> speaker = OpenSoundCard();
  if (speaker) {
    for (const Note& n : kChime) {
      speaker->ToneOn(n.hz);
      std::this_thread::sleep_until(speaker->Advance(n.ms));
    }
    speaker->ToneOff();
    speaker->Idle();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double before = CpuSecondsOf(getpid()) + CpuSecondsOf(pulse.Pid());
    constexpr double kSeconds = 5;
    std::this_thread::sleep_for(std::chrono::seconds(static_cast<int>(kSeconds)));
    const double used = CpuSecondsOf(getpid()) + CpuSecondsOf(pulse.Pid()) - before;
    std::printf(
        "idle cost at the menu, the sound engine and the server together: %.2f%% of a core (target under"
        " 0.5%%)\n",
        100 * used / kSeconds);
    speaker->Stop();
    speaker->Finish();
  }
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("PULSE_SERVER");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && std::string_view(argv[1]) == "--chimes") {
    // audio_bench --chimes N [busy]: only the chimes, N of each
    const int runs = std::atoi(argv[2]);
    const std::vector<float> offline = OfflineChime();
    for (int busy : {0, 8}) {
      if (argc > 3 && busy != std::atoi(argv[3])) continue;
      ChimesThroughPulse(busy, runs, offline);
      ChimesThroughDisk(busy, runs, offline);
    }
    return 0;
  }
  char path[] = "/tmp/chato-bench-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return 1;
  close(fd);
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", path, 1);
  std::vector<SynthEvent> applied;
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
    const auto want = static_cast<double>(script[i].at_ms - script[0].at_ms);
    worst_ms = std::max(worst_ms, std::abs(got - want));
  }
  const double recorded_ms = static_cast<double>(applied.back().frame - applied.front().frame) / kFramesPerMs;
  const auto scripted_ms = static_cast<double>(script.back().at_ms - script.front().at_ms);

  // The 65526 Hz step: what the recording holds while it is asked for.
  double step_peak = 0;
  for (std::size_t i = 0; i + 1 < applied.size(); ++i)
    if (applied[i].hz == 65526)
      for (std::uint64_t f = applied[i].frame; f < applied[i + 1].frame && f < recording.size(); ++f)
        step_peak = std::max(step_peak, static_cast<double>(std::abs(recording[f])));

  double worst_alias = -1000;
  for (std::uint16_t hz : {530, 560, 595, 1260, 1340, 1420, 2250, 2385, 2520, 3560, 3780, 4000})
    worst_alias = std::max(worst_alias, AliasLevel(hz));

  const double callback_us =
      static_cast<double>(probe.callback_ns) / 1000.0 / static_cast<double>(probe.callbacks);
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
      std::printf("tone latency [PulseAudio]: pulseaudio could not start, not measured\n%s",
                  pulse.Log().c_str());
    }
  }
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("SDL_DISKAUDIOFILE");
  unsetenv("PULSE_SERVER");
  // The chime, as often as a user might start the program, idle and busy.
  const std::vector<float> offline = OfflineChime();
  constexpr int kRuns = 16;
  for (int busy : {0, 8}) {
    ChimesThroughPulse(busy, kRuns, offline);
    ChimesThroughDisk(busy, kRuns, offline);
  }
  IdleCost();
  return 0;
}
