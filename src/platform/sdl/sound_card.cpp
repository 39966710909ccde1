#include "platform/sdl/sound_card.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "platform/audio/rest_policy.h"
#include "platform/audio/synth.h"
#include "platform/audio/time_model.h"
#include "platform/host/host_services.h"
#include "platform/sdl/keeper.h"

namespace chato {
namespace {

using namespace std::chrono_literals;

// Frames the card takes at each callback: 4 ms, so the callback that
// renders a tone change comes soon after it is made. (SDL's disk driver
// sleeps whole milliseconds between buffers: 4 ms keeps it to time.)
constexpr int kDefaultBuffer = 192;
// What the sound server is asked to keep queued: enough to ride out the
// sound library's thread being descheduled for a while on a busy machine
// (with 8 busy processes on 15 cores, 12 ms broke about one chime in 30
// and 15 ms one in 80), and no more: a key's tone is heard after this and
// up to a buffer.
constexpr auto kServerLatency = 20ms;
// The most PULSE_LATENCY_MSEC may ask the server to keep queued: the most
// the time model believes a device takes at its start.
constexpr auto kMostServerLatency = CardTimeModel::kMostLatency;
// How long a sound waits for the device to come up (at start, or after a
// rest). A server slower than this is joined whenever it is ready; until
// then the speaker keeps silent time.
constexpr auto kOpenLimit = 250ms;
// How long the program's end waits for the device to close.
constexpr auto kCloseLimit = 500ms;
// After a device stopped consuming: no new one before this, so a server
// that keeps stalling is not opened again at every pause.
constexpr auto kRetryAfter = 2s;
// Played out after the last sound before the device closes.
constexpr std::uint64_t kTail = static_cast<std::uint64_t>(kCardRest.tail.count()) * kFramesPerMs;

int BufferFrames() {
  // Some systems need a larger buffer to play without gaps.
  return static_cast<int>(
      HostNumberSetting("CHATO_AUDIO_BUFFER", kMinBufferFrames, kMaxBufferFrames).value_or(kDefaultBuffer));
}

// Asks the sound server, through its client library, for the latency
// wanted, unless the user asked for one within reason: SDL itself asks for
// no more than one buffer, and a server drained after each buffer drops out
// whenever the program is a little late. The library reads the variable
// too, and by its own rules (a number the program ignores may be one it
// takes): it is always given the value the program goes by. Set before any
// thread can read the environment. Returns the latency asked for.
std::chrono::nanoseconds AskServerLatency(int buffer) {
  const auto buffer_ms = (buffer * 1000 + kSampleRate - 1) / kSampleRate;
  long ms = std::max<long>(kServerLatency.count(), buffer_ms);
  if (const auto theirs = HostNumberSetting("PULSE_LATENCY_MSEC", 1, kMostServerLatency.count()))
    ms = *theirs;
  setenv("PULSE_LATENCY_MSEC", std::to_string(ms).c_str(), 1);
  return std::chrono::milliseconds(ms);
}

// The sound card's speaker. While it sounds, time in the program is the
// card's sample clock: the time model says on which frame each tone change
// lands and when each pause ends. While it is silent, or the card has
// stopped answering, time is the monotonic clock and the device rests.
class SdlSpeaker final : public Speaker {
 public:
  explicit SdlSpeaker(std::unique_ptr<Keeper> keeper) : keeper_(std::move(keeper)) {}
  ~SdlSpeaker() override { Finish(); }
  SdlSpeaker(const SdlSpeaker&) = delete;
  SdlSpeaker& operator=(const SdlSpeaker&) = delete;
  // False where there is no sound device at all.
  bool Start() { return Join(SteadyClock::now()) || !keeper_->NoDevice(); }

  void ToneOn(std::uint16_t hz) override;
  void ToneOff() override;
  bool Beep() override;
  SteadyClock::time_point Advance(std::uint16_t ms) override;
  void Resync() override {
    pacer_.Resync();
    if (live_ && live_->going()) live_->model().Resync();
  }
  void Idle() override {
    if (live_ && kCardRest.Due(tone_ != 0, live_->recording(), true, std::chrono::milliseconds{0})) Rest();
    if (!live_ && !stopped_) keeper_->DropReady();
  }
  void Stop() override;
  bool Finish() override;

 private:
  // A device to sound on, its position restarted from now if it was
  // resting; false where there is none (yet).
  bool Join(SteadyClock::time_point now);
  // Where a tone change made now lands on the live device.
  std::uint64_t Position(SteadyClock::time_point now) {
    return live_->going() ? live_->model().Position(now) : 0;  // a fresh device starts with it
  }
  void Post(const SynthEvent& e, SteadyClock::time_point now);
  void Detach(SteadyClock::time_point now);
  void Rest();

  std::unique_ptr<Keeper> keeper_;
  std::unique_ptr<Session> live_;
  Pacer pacer_;             // the timeline while no device plays
  std::uint16_t tone_ = 0;  // what should sound, device or not
  bool waited_in_vain_ = false;
  bool stopped_ = false;
  SteadyClock::time_point retry_at_{};
};

bool SdlSpeaker::Finish() {
  Stop();
  if (!keeper_) return false;
  if (keeper_->Finished(kCloseLimit)) return true;
  // The device hangs in the sound library: leave it, and the keeper with
  // it, to the end of the process rather than wait.
  keeper_->Abandon();
  (void)keeper_.release();
  return false;
}

bool SdlSpeaker::Join(SteadyClock::time_point now) {
  if (stopped_) return false;
  if (live_) {
    if (!live_->Watch(now)) return true;
    Detach(now);
  }
  if (now < retry_at_) return false;
  live_ = keeper_->Take(waited_in_vain_ ? 0ms : kOpenLimit);
  waited_in_vain_ = live_ == nullptr;
  if (!live_) return false;
  // A resting device taken back: it played on meanwhile, and the next
  // sound starts on the first frame still in reach.
  if (live_->going()) {
    (void)live_->Watch(now);  // what it played meanwhile
    live_->model().Resync();
  }
  return true;
}

void SdlSpeaker::Post(const SynthEvent& e, SteadyClock::time_point now) {
  // A full queue is a device that has stopped consuming: never wait on it.
  if (!live_->ring.Push(e)) return Detach(now);
  if (!live_->going()) live_->Go(now);
}

void SdlSpeaker::Detach(SteadyClock::time_point now) {
  keeper_->Discard(std::move(live_));
  waited_in_vain_ = true;  // a server that stopped answering will not be waited for
  retry_at_ = now + kRetryAfter;
  pacer_.Resync();
}

void SdlSpeaker::Rest() {
  const std::uint64_t until = live_->quiet_from + kTail;
  const auto limit = std::chrono::milliseconds(kTail / kFramesPerMs) + CardTimeModel::kMinStall;
  keeper_->Park(std::move(live_), until, limit);
}

void SdlSpeaker::ToneOn(std::uint16_t hz) {
  tone_ = hz;
  const auto now = SteadyClock::now();
  if (Join(now)) Post({Position(now), hz, SynthEvent::kTone}, now);
}

void SdlSpeaker::ToneOff() {
  tone_ = 0;
  if (!live_) return;
  const auto now = SteadyClock::now();
  const std::uint64_t at = Position(now);
  live_->quiet_from = std::max(live_->quiet_from, at);
  Post({at, 0, SynthEvent::kTone}, now);
}

bool SdlSpeaker::Beep() {
  const auto now = SteadyClock::now();
  if (!Join(now)) return false;
  // Where the beeps already posted end; the synth queues this one after them.
  const std::uint64_t at = Position(now);
  const std::uint64_t queued = live_->quiet_from > at ? live_->quiet_from + SquareSynth::kBeepGap : at;
  live_->quiet_from = queued + SquareSynth::kBeepFrames;
  Post({at, pc::kBeepHz, SynthEvent::kBeep}, now);
  return live_ != nullptr;
}

SteadyClock::time_point SdlSpeaker::Advance(std::uint16_t ms) {
  const auto now = SteadyClock::now();
  if (live_ && live_->Watch(now)) Detach(now);
  // A tone that should sound and has no device (it stalled, or was slow
  // to come up): on the next one.
  if (!live_ && tone_ != 0 && Join(now)) Post({Position(now), tone_, SynthEvent::kTone}, now);
  if (!live_ || !live_->going()) {
    if (!stopped_ && tone_ == 0) keeper_->DropReady();
    return pacer_.Advance(ms);
  }
  CardTimeModel& model = live_->model();
  const SteadyClock::time_point deadline = model.Advance(now, std::chrono::milliseconds(ms));
  const std::uint64_t cursor = model.cursor();
  const auto silent_for = std::chrono::milliseconds(
      cursor > live_->quiet_from ? static_cast<std::int64_t>((cursor - live_->quiet_from) / kFramesPerMs)
                                 : 0);
  if (kCardRest.Due(tone_ != 0, live_->recording(), false, silent_for)) {
    // A long silence: the device rests, and the pauses carry on from here
    // on the monotonic clock.
    Rest();
    pacer_.StartAt(deadline);
  }
  return deadline;
}

void SdlSpeaker::Stop() {
  if (stopped_) return;
  stopped_ = true;
  if (live_) live_->Silence();
  if (!keeper_) return;
  keeper_->Quit(std::move(live_));
  keeper_->RestoreStderr();
}

}  // namespace

std::unique_ptr<Speaker> OpenSoundCard(SpeakerProbe* probe) {
  const int buffer = BufferFrames();
  std::unique_ptr<Keeper> keeper = Keeper::Start(probe, buffer, AskServerLatency(buffer));
  if (!keeper) return nullptr;
  auto speaker = std::make_unique<SdlSpeaker>(std::move(keeper));
  if (!speaker->Start()) return nullptr;
  return speaker;
}

}  // namespace chato
