#include "platform/sdl/sound_card.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>

#include "platform/audio/synth.h"

namespace chato {
namespace {

constexpr int kDefaultBuffer = 256;  // frames: about 5 ms

int BufferFrames() {
  // Some systems need a larger buffer to play without gaps.
  if (const char* s = std::getenv("CHATO_AUDIO_BUFFER")) {
    const int n = std::atoi(s);
    if (n >= 64 && n <= 16384) return n;
  }
  return kDefaultBuffer;
}

// The sound card's speaker. Time in the program is the card's sample
// clock: the program's cursor runs a little ahead of playback and every
// tone change is an event at the cursor's frame.
class SdlSpeaker final : public Speaker {
 public:
  explicit SdlSpeaker(SpeakerProbe* probe) : probe_(probe) {
    if (probe_) synth_.applied = probe_->applied;
  }
  bool Open();
  ~SdlSpeaker() override { Stop(); }

  void ToneOn(std::uint16_t hz) override { Post({Cursor(), hz, ToneEvent::kTone}); }
  void ToneOff() override { Post({Cursor(), 0, ToneEvent::kTone}); }
  bool Beep() override {
    Post({Cursor(), 900, ToneEvent::kBeep});
    return true;
  }
  SteadyClock::time_point Advance(std::uint16_t ms) override;
  void Resync() override { resync_ = true; }
  void Stop() override;

 private:
  static void Callback(void* self, Uint8* stream, int bytes);
  std::uint64_t Cursor();
  void Post(const ToneEvent& e);

  // The card's real rate as measured, so deadlines follow its clock even
  // where it drifts from the nominal 48 kHz.
  double FramesPerSecond() const;

  SpeakerProbe* probe_;
  SDL_AudioDeviceID device_ = 0;
  std::int64_t started_ns_ = 0;
  int buffer_ = kDefaultBuffer;
  EventRing ring_;
  SquareSynth synth_;
  std::uint64_t cursor_ = 0;  // the program's position on the timeline, in frames
  bool resync_ = true;
  // Written by the callback: frames rendered so far, and when.
  std::atomic<std::uint64_t> rendered_{0};
  std::atomic<std::int64_t> rendered_at_ns_{0};
  std::atomic<bool> stopped_{false};
};

bool SdlSpeaker::Open() {
  // Without this SDL takes Ctrl+C away from the program.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_LogSetPriority(SDL_LOG_CATEGORY_AUDIO, SDL_LOG_PRIORITY_CRITICAL);
  // Sound libraries complain on standard error when there is no card; that
  // would land on the user's terminal. Nothing is said about sound.
  const int saved = dup(STDERR_FILENO);
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null >= 0) dup2(null, STDERR_FILENO);
  bool ok = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  if (ok) {
    buffer_ = BufferFrames();
    SDL_AudioSpec want{};
    want.freq = kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = static_cast<Uint16>(buffer_);
    want.callback = &SdlSpeaker::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    ok = device_ != 0;
    if (ok) {
      buffer_ = have.samples;
      started_ns_ = std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now().time_since_epoch()).count();
      rendered_at_ns_ = started_ns_;
      if (probe_) probe_->buffer_frames = buffer_;
      SDL_PauseAudioDevice(device_, 0);
    } else {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
  }
  if (saved >= 0) {
    dup2(saved, STDERR_FILENO);
    close(saved);
  }
  if (null >= 0) close(null);
  return ok;
}

void SdlSpeaker::Callback(void* user, Uint8* stream, int bytes) {
  auto* self = static_cast<SdlSpeaker*>(user);
  auto* out = reinterpret_cast<float*>(stream);
  const int frames = bytes / static_cast<int>(sizeof(float));
  const std::uint64_t start = self->rendered_.load(std::memory_order_relaxed);
  const auto began = SteadyClock::now();
  if (self->stopped_.load(std::memory_order_acquire)) {
    std::fill(out, out + frames, 0.0f);
  } else {
    self->synth_.Render(out, frames, start, self->ring_);
  }
  const auto ended = SteadyClock::now();
  if (self->probe_) {
    self->probe_->callback_ns += std::chrono::duration_cast<std::chrono::nanoseconds>(ended - began).count();
    ++self->probe_->callbacks;
  }
  // Stamped when the callback was entered: that is when the card asked for
  // these frames.
  self->rendered_at_ns_.store(std::chrono::duration_cast<std::chrono::nanoseconds>(began.time_since_epoch()).count(),
                              std::memory_order_relaxed);
  self->rendered_.store(start + static_cast<std::uint64_t>(frames), std::memory_order_release);
}

std::uint64_t SdlSpeaker::Cursor() {
  // Behind playback (after a wait for a key, or descheduled): start again
  // one buffer ahead, rather than squeezing the next notes together.
  const std::uint64_t played = rendered_.load(std::memory_order_acquire);
  const std::uint64_t earliest = played + static_cast<std::uint64_t>(buffer_);
  // Never backwards: events must stay in order.
  if (resync_ || cursor_ < played) cursor_ = std::max(cursor_, earliest);
  resync_ = false;
  return cursor_;
}

void SdlSpeaker::Post(const ToneEvent& e) {
  while (!ring_.Push(e)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

SteadyClock::time_point SdlSpeaker::Advance(std::uint16_t ms) {
  const std::uint64_t target = Cursor() + static_cast<std::uint64_t>(ms) * kFramesPerMs;
  cursor_ = target;
  // The pause is over once playback has come within two buffers of the cursor.
  const auto lead = static_cast<std::uint64_t>(2 * buffer_);
  const std::uint64_t wanted = target > lead ? target - lead : 0;
  const std::uint64_t played = rendered_.load(std::memory_order_acquire);
  const SteadyClock::time_point at{std::chrono::nanoseconds(rendered_at_ns_.load(std::memory_order_relaxed))};
  if (wanted <= played) return SteadyClock::now();
  const double seconds = static_cast<double>(wanted - played) / FramesPerSecond();
  return at + std::chrono::microseconds(static_cast<std::int64_t>(seconds * 1e6));
}

double SdlSpeaker::FramesPerSecond() const {
  const double elapsed = static_cast<double>(rendered_at_ns_.load(std::memory_order_relaxed) - started_ns_) * 1e-9;
  const auto frames = static_cast<double>(rendered_.load(std::memory_order_acquire));
  if (elapsed < 1.0 || frames <= 0) return kSampleRate;  // too early to tell
  return std::clamp(frames / elapsed, kSampleRate * 0.9, kSampleRate * 1.1);
}

void SdlSpeaker::Stop() {
  if (device_ == 0) return;
  stopped_.store(true, std::memory_order_release);
  SDL_PauseAudioDevice(device_, 1);
  SDL_CloseAudioDevice(device_);
  device_ = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace

std::unique_ptr<Speaker> OpenSoundCard(SpeakerProbe* probe) {
  auto speaker = std::make_unique<SdlSpeaker>(probe);
  if (!speaker->Open()) return nullptr;
  return speaker;
}

}  // namespace chato
