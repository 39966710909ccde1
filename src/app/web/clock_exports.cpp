// Where the page's speaker hears each tone change: the page's reading of
// the browser's clocks written where the program reads it, and what the
// page tells the audio clock of the audio thread; the frames themselves
// go out with each change (page_speaker.h). (The whole border between the
// page and the program: border.h.)
#include <emscripten.h>

#include "platform/web/border.h"
#include "platform/web/page_speaker.h"
#include "platform/web/web_platform.h"

namespace {

chato::AudioClock& Clock() { return chato::WebPlatform::Speaker().Clock(); }

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE double* chato_audio_reading() { return chato::WebPlatform::Speaker().Reading(); }
EMSCRIPTEN_KEEPALIVE void chato_audio_rendered(double frame, double device_seconds) {
  Clock().Rendered(frame, device_seconds);
}
EMSCRIPTEN_KEEPALIVE void chato_audio_clock_restart() { Clock().Restart(); }
EMSCRIPTEN_KEEPALIVE void chato_audio_clock_reset(int silenced) {
  chato::WebPlatform::Speaker().Reset(silenced != 0);
}
EMSCRIPTEN_KEEPALIVE double chato_audio_ms_until_last(double frame) { return Clock().MsUntilLast(frame); }
EMSCRIPTEN_KEEPALIVE int chato_audio_late_changes() { return Clock().late_changes(); }
EMSCRIPTEN_KEEPALIVE int chato_audio_backlogged(double device_seconds) {
  return Clock().Backlogged(device_seconds) ? 1 : 0;
}

}  // extern "C"
