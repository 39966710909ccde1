// The chime as the native synth renders it, kept in a recording that the
// browser's render of the same changes is compared with (tests/web).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "platform/audio/synth.h"

namespace chato {
namespace {

// The opening chime, as frame-stamped changes: 2000, 500, 4000 and 1000 Hz
// for 300, 100, 100 and 200 ms, after 10 ms of silence, rendered to 750 ms.
// The browser test states the same changes.
constexpr int kStart = 10 * kFramesPerMs;
constexpr std::size_t kFrames = std::size_t{750} * kFramesPerMs;

std::vector<float> RenderChime() {
  EventRing ring;
  std::uint64_t frame = kStart;
  for (const auto& [hz, ms] : {std::pair{2000, 300}, {500, 100}, {4000, 100}, {1000, 200}}) {
    ring.Push({frame, static_cast<std::uint16_t>(hz)});
    frame += static_cast<std::uint64_t>(ms * kFramesPerMs);
  }
  ring.Push({frame, 0});
  SquareSynth synth;
  std::vector<float> out(kFrames);
  constexpr std::size_t kBlock = 128;  // as the worklet renders
  for (std::size_t at = 0; at < kFrames; at += kBlock)
    synth.Render(out.data() + at, static_cast<int>(std::min(kBlock, kFrames - at)), at, ring);
  return out;
}

// CHATO_UPDATE_RECORDINGS=1 writes the recording anew (after a change to
// the synth's sound, on purpose).
TEST(ChimeRecording, TheNativeSynthRendersTheRecordedChime) {
  const std::vector<float> chime = RenderChime();
  const char* path = CHATO_CHIME_RECORDING;
  if (std::getenv("CHATO_UPDATE_RECORDINGS")) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(chime.data()),
               static_cast<std::streamsize>(chime.size() * sizeof(float)));
  }
  std::vector<float> recorded(kFrames);
  std::ifstream in(path, std::ios::binary);
  in.read(reinterpret_cast<char*>(recorded.data()),
          static_cast<std::streamsize>(recorded.size() * sizeof(float)));
  ASSERT_TRUE(in) << path << " is missing or short";
  for (std::size_t i = 0; i < kFrames; ++i)
    ASSERT_EQ(chime[i], recorded[i]) << "frame " << i
                                     << ": the synth sounds different (CHATO_UPDATE_RECORDINGS=1)";
}

}  // namespace
}  // namespace chato
