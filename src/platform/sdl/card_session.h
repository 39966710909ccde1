// One opening of the sound card (SDL2's audio device): its callback, the
// ring of tone changes the program posts to it, the synth that renders
// them, and the time model over what it has rendered. The keeper
// (keeper.h) opens and rests these; the speaker (sound_card.cpp) plays on
// one.
#pragma once

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

#include "platform/audio/synth.h"
#include "platform/audio/time_model.h"
#include "platform/sdl/sound_card.h"

namespace chato {

// One opening of the device, with its own queue and voice: a device that
// hangs is left behind whole, and the next opening starts clean. Closing
// it (its destructor) may block in the sound library: only the keeper's
// thread lets one go.
class Session {
 public:
  Session(SpeakerProbe* probe, int buffer);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Opens the device, paused; false where there is none.
  bool Open(std::chrono::nanoseconds latency);
  // Sets the device going, once its first sound is posted: that sound is
  // then its frame 0.
  void Go(SteadyClock::time_point now);
  bool going() const { return model_.has_value(); }
  // Reads what the callback has rendered into the time model and watches
  // it for a stall: true once the card has stopped consuming (only once it
  // is going).
  bool Watch(SteadyClock::time_point now);
  CardTimeModel& model() { return *model_; }
  std::uint64_t rendered() const { return rendered_.load(std::memory_order_acquire); }
  // Silence from the next callback on, for good.
  void Silence() { silenced_.store(true, std::memory_order_release); }

  bool recording() const { return recording_; }
  EventRing ring;
  // Where the last sound posted ends: the device may rest after it.
  std::uint64_t quiet_from = 0;

 private:
  static void Callback(void* user, Uint8* stream, int bytes);

  SpeakerProbe* probe_;
  int buffer_;
  std::chrono::nanoseconds latency_{};
  double allowance_ = CardTimeModel::kDeviceAllowance;
  SDL_AudioDeviceID device_ = 0;
  // SDL's disk driver starts its file afresh at each opening: a recording
  // is kept whole by never resting it.
  bool recording_ = false;
  SquareSynth synth_;
  std::optional<CardTimeModel> model_;
  // Written by the callback, read by the program: frames rendered so far,
  // and when the callback that rendered the last of them began, under a
  // sequence count (odd while the two are being written).
  std::atomic<std::uint32_t> sequence_{0};
  std::atomic<std::uint64_t> rendered_{0};
  std::atomic<SteadyClock::time_point> rendered_at_{};
  std::atomic<bool> silenced_{false};
};

}  // namespace chato
