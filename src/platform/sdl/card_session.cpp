/*
 * Runs one SDL audio device from opening to close. Open settles the buffer size, latency and clock
 * allowance; Go, called after it, builds the time model from them and unpauses the device.
 * Callback then renders and publishes a frame count with its time, and Watch carries that pair
 * into the model, which the callback never touches.
 */
#include "platform/sdl/card_session.h"

#include <algorithm>
#include <string_view>

namespace chato {
namespace {

using namespace std::chrono_literals;

std::int64_t Ns(SteadyClock::time_point t) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

}  // namespace

Session::Session(SpeakerProbe* probe, int buffer) : probe_(probe), buffer_(buffer) {
  if (probe_) synth_.applied = probe_->applied;
}

Session::~Session() {
  // Closed before the members are destroyed, since the callback reaches them through userdata.
  if (device_ != 0) SDL_CloseAudioDevice(device_);
}

bool Session::Open(std::chrono::nanoseconds latency) {
  latency_ = latency;
  SDL_AudioSpec want{};
  want.freq = kSampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = static_cast<Uint16>(buffer_);
  want.callback = &Session::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // With no changes allowed, SDL converts where the hardware differs, so the callback can count on
  // mono floats at kSampleRate.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) return false;
  buffer_ = have.samples;
  const char* driver = SDL_GetCurrentAudioDriver();
  recording_ = driver && std::string_view(driver) == "disk";
  // A sound server fills its buffer at the start; a driver without one
  // takes a buffer at a time.
  if (!driver || std::string_view(driver) != "pulseaudio") latency_ = 0ns;
  // Drivers without a device keep time by sleeping, and it shows.
  if (driver && (std::string_view(driver) == "disk" || std::string_view(driver) == "dummy"))
    allowance_ = CardTimeModel::kSleepingDriverAllowance;
  if (probe_) {
    probe_->buffer_frames = buffer_;
    ++probe_->openings;
  }
  return true;
}

void Session::Go(SteadyClock::time_point now) {
  model_.emplace(buffer_, latency_, now, allowance_);
  SDL_PauseAudioDevice(device_, 0);
}

bool Session::Watch(SteadyClock::time_point now) {
  if (!model_) return false;
  // A consistent pair: the count and the time of one callback.
  for (;;) {
    const std::uint32_t before = sequence_.load(std::memory_order_acquire);
    if (before % 2 != 0) continue;
    const std::uint64_t end = rendered_.load(std::memory_order_acquire);
    const SteadyClock::time_point at = rendered_at_.load(std::memory_order_acquire);
    // A changed sequence means a callback wrote in between: the count might be its own and the
    // time the previous one's, so both are read again.
    if (sequence_.load(std::memory_order_acquire) != before) continue;
    // Before the first callback the stored time is still the clock's epoch, which would mislead
    // the model.
    if (end > 0) model_->Rendered(end, at);
    break;
  }
  return model_->Stalled(now);
}

void Session::Callback(void* user, Uint8* stream, int bytes) {
  auto* self = static_cast<Session*>(user);
  auto* out = reinterpret_cast<float*>(stream);
  const int frames = bytes / static_cast<int>(sizeof(float));
  const std::uint64_t start = self->rendered_.load(std::memory_order_relaxed);
  // Stamped when the callback was entered: that is when the card asked
  // for these frames.
  const SteadyClock::time_point began = SteadyClock::now();
  if (self->silenced_.load(std::memory_order_acquire)) {
    // Silenced frames still count as rendered below, so the model sees a card that goes on
    // consuming; the ring is left unread.
    std::fill(out, out + frames, 0.0f);
  } else {
    self->synth_.Render(out, frames, start, self->ring);
  }
  if (SpeakerProbe* probe = self->probe_) {
    probe->callback_ns += Ns(SteadyClock::now()) - Ns(began);
    ++probe->callbacks;
    // Only entries added since the last callback take this time: growing from 3 to 5 stamps the
    // last two.
    if (probe->applied && probe->applied_ns) probe->applied_ns->resize(probe->applied->size(), Ns(began));
  }
  self->sequence_.fetch_add(1, std::memory_order_acq_rel);
  self->rendered_.store(start + static_cast<std::uint64_t>(frames), std::memory_order_release);
  self->rendered_at_.store(began, std::memory_order_release);
  self->sequence_.fetch_add(1, std::memory_order_acq_rel);
}

}  // namespace chato
