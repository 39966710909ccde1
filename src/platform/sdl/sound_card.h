// The speaker engine on the sound card (SDL2's audio subsystem).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/speaker.h"

namespace chato {

struct SynthEvent;

// What a measurement may watch in the engine (never set in a real run).
struct SpeakerProbe {
  // Reserve room first: the callback appends. Beside each applied event,
  // when the callback that rendered it began (steady clock, ns).
  std::vector<SynthEvent>* applied = nullptr;
  std::vector<std::int64_t>* applied_ns = nullptr;
  std::atomic<std::int64_t> callback_ns{0};  // time spent in the callback
  std::atomic<std::int64_t> callbacks{0};
  std::atomic<int> openings{0};  // times the device was opened
  std::atomic<int> buffer_frames{0};
};

// The sound card buffer in frames, as CHATO_AUDIO_BUFFER may set it.
inline constexpr int kMinBufferFrames = 64;
inline constexpr int kMaxBufferFrames = 16384;

// The sound card's speaker, or nullptr where there is no sound device. The
// device is opened and closed on a thread of its own, so a sound server
// that never answers cannot hold the program up: the speaker then keeps
// time on the monotonic clock, silent, until the device plays again.
std::unique_ptr<Speaker> OpenSoundCard(SpeakerProbe* probe = nullptr);

}  // namespace chato
