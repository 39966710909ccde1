// The speaker's timeline on its own: how long scripted sound takes against
// the sum of its pauses, and the siren's cycle against its ideal 340 ms,
// each pause a plain sleep until the speaker's deadline. (Pauses through the
// real program's wait, on a pty, are measured by terminal_bench.)
//   timing_bench          pauses on the monotonic clock (no sound device)
//   timing_bench --disk   through the real engine into SDL's disk driver
//   timing_bench --pulse  through the real engine into a private PulseAudio
//                         server's null sink, the path users run
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "../tests/e2e/pulse_server.h"
#include "bench_platform.h"
#include "chat/chat_state.h"
#include "chat/sound_effects.h"
#include "console/console.h"
#include "platform/sdl/sound_card.h"
#include "topics/topics.h"

using namespace chato;
using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
  const bool disk = argc > 1 && std::strcmp(argv[1], "--disk") == 0;
  const bool pulse = argc > 1 && std::strcmp(argv[1], "--pulse") == 0;
  std::unique_ptr<chato::testing::PulseServer> server;
  std::unique_ptr<Speaker> speaker;
  if (pulse) {
    server = std::make_unique<chato::testing::PulseServer>();
    if (!server->Running()) {
      std::puts("pulseaudio could not start");
      return 1;
    }
    server->UseInThisProcess();
    speaker = OpenSoundCard();
    if (!speaker) {
      std::puts("no PulseAudio device");
      return 1;
    }
  } else if (disk) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    speaker = OpenSoundCard();
    if (!speaker) {
      std::puts("no SDL disk driver");
      return 1;
    }
  } else {
    speaker = std::make_unique<SilentSpeaker>();
  }
  bench::BenchPlatform platform(*speaker);
  AttachConsole(platform);

  // Scripted sound: three warbles and two fanfares, 10850 ms of pauses.
  const auto start = Clock::now();
  for (int i = 0; i < 3; ++i) PlayWarble();
  for (int i = 0; i < 2; ++i) PlayFanfare();
  const double scripted = 3 * 1350 + 2 * 3400;
  const double took = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  std::printf("%s scripted sound: %.1f ms for %.0f ms of pauses, ratio %.4f (ideal 1.000-1.005)\n",
              pulse  ? "[pulse]"
              : disk ? "[disk]"
                     : "[silent]",
              took, scripted, took / scripted);

  // The siren: as many 1 ms steps as fit in ten cycles' time, then a key.
  platform.KeyAfter(std::chrono::milliseconds(3400));
  platform.pauses = 0;
  const auto siren = Clock::now();
  AlarmScreen();
  const double siren_ms = std::chrono::duration<double, std::milli>(Clock::now() - siren).count();
  const auto steps = static_cast<double>(platform.pauses);  // one 1 ms pause a step
  const double cycle = siren_ms / steps * 340.0;
  std::printf("%s siren: %.0f steps in %.1f ms, one cycle %.1f ms (ideal 340), ratio %.4f\n",
              pulse  ? "[pulse]"
              : disk ? "[disk]"
                     : "[silent]",
              steps, siren_ms, cycle, cycle / 340.0);
  speaker->Stop();
  speaker->Finish();
  return 0;
}
