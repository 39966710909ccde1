// The speaker's synth for the page's audio thread: the terminal's own
// SquareSynth behind a few plain functions, built as a wasm of its own with
// no JavaScript around it, so the page's audio worklet can instantiate it
// from its bytes and render each block with it.
#include <emscripten.h>

#include <array>
#include <cstdint>
#include <optional>

#include "platform/audio/synth.h"

namespace {

chato::EventRing ring;
std::optional<chato::SquareSynth> synth;
// The worklet renders a block of 128 frames at a time; more is never asked.
constexpr int kBlockFrames = 128;
std::array<float, kBlockFrames> block{};

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE int chato_synth_rate() { return chato::kSampleRate; }
// The kinds of change chato_synth_post takes, for the page's offline
// rendering (the live speaker has them from the program's facts).
EMSCRIPTEN_KEEPALIVE int chato_synth_tone_kind() { return chato::SynthEvent::kTone; }
EMSCRIPTEN_KEEPALIVE int chato_synth_beep_kind() { return chato::SynthEvent::kBeep; }

// A fresh speaker: silent, nothing waiting.
EMSCRIPTEN_KEEPALIVE void chato_synth_reset() {
  while (ring.Peek() != nullptr) ring.Pop();
  synth.emplace();
}

// A change at its frame of the audio clock (frames count exactly in a
// double), of a SynthEvent kind. False when the queue is full.
EMSCRIPTEN_KEEPALIVE int chato_synth_post(double frame, int hz, int kind) {
  if (frame < 0) frame = 0;
  return ring.Push({static_cast<std::uint64_t>(frame), static_cast<std::uint16_t>(hz),
                    kind == chato::SynthEvent::kBeep ? chato::SynthEvent::kBeep : chato::SynthEvent::kTone})
             ? 1
             : 0;
}

// Renders the frames from `start` on; the samples are at the address
// returned, until the next call.
EMSCRIPTEN_KEEPALIVE const float* chato_synth_render(double start, int frames) {
  if (!synth) synth.emplace();
  if (frames > kBlockFrames) frames = kBlockFrames;
  synth->Render(block.data(), frames, static_cast<std::uint64_t>(start), ring);
  return block.data();
}

}  // extern "C"
