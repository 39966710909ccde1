// The speaker engine on the sound card (SDL2's audio subsystem).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/speaker.h"

namespace chato {

struct ToneEvent;

// What a measurement may watch in the engine (never set in a real run).
struct SpeakerProbe {
  std::vector<ToneEvent>* applied = nullptr;  // reserve room first: the callback appends
  std::atomic<std::int64_t> callback_ns{0};   // time spent in the callback
  std::atomic<std::int64_t> callbacks{0};
  int buffer_frames = 0;
};

// The sound card's speaker, or nullptr where there is no sound device.
std::unique_ptr<Speaker> OpenSoundCard(SpeakerProbe* probe = nullptr);

}  // namespace chato
