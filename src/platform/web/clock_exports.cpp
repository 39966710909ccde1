// Where the page's speaker hears each tone change: the audio clock's
// arithmetic, on the readings the page takes of the browser's clocks.
// (The whole border between the page and the program: border.h.)
#include <emscripten.h>

#include "platform/audio/audio_clock.h"
#include "platform/web/border.h"

namespace {

// The page's one live speaker has one clock.
chato::AudioClock& Clock() {
  static chato::AudioClock clock;
  return clock;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE double chato_audio_frame_of(double timeline_ms, double audio_seconds, double page_ms,
                                                 double rendered, int sounding) {
  return static_cast<double>(Clock().FrameOf(timeline_ms, {audio_seconds, page_ms, rendered}, sounding != 0));
}
EMSCRIPTEN_KEEPALIVE void chato_audio_clock_restart() { Clock().Restart(); }
EMSCRIPTEN_KEEPALIVE void chato_audio_clock_reset() { Clock() = chato::AudioClock(); }
EMSCRIPTEN_KEEPALIVE double chato_audio_clock_last() { return static_cast<double>(Clock().last()); }

}  // extern "C"
