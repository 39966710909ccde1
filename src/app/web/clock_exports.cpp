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
                                                 double device_seconds, int sounding) {
  return static_cast<double>(
      Clock().FrameOf(timeline_ms, {audio_seconds, page_ms, device_seconds}, sounding != 0));
}
EMSCRIPTEN_KEEPALIVE void chato_audio_rendered(double frame, double device_seconds) {
  Clock().Rendered(frame, device_seconds);
}
EMSCRIPTEN_KEEPALIVE void chato_audio_clock_restart() { Clock().Restart(); }
EMSCRIPTEN_KEEPALIVE void chato_audio_clock_reset() { Clock().Reset(); }
EMSCRIPTEN_KEEPALIVE double chato_audio_ms_until_last(double frame) { return Clock().MsUntilLast(frame); }
EMSCRIPTEN_KEEPALIVE int chato_audio_late_changes() { return Clock().late_changes(); }
EMSCRIPTEN_KEEPALIVE int chato_audio_backlogged(double device_seconds) {
  return Clock().Backlogged(device_seconds) ? 1 : 0;
}

}  // extern "C"
