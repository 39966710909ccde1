// The page's keyboard as the page calls it: each browser event once, as
// the browser names it. Each answer holds two bits: kTaken, the page takes
// the event (so the browser does nothing of its own with it), and kForTheProgram,
// a key or a break waits for the program (so a wait for one may end).
#include <emscripten.h>

#include <cstdint>

#include "platform/web/web_platform.h"

namespace {

constexpr int kTaken = 1;
constexpr int kForTheProgram = 2;

int Answer(bool taken) {
  const chato::PageKeys& keys = chato::WebPlatform::Keys();
  return (taken ? kTaken : 0) | (keys.KeyWaiting() || keys.BreakRequested() ? kForTheProgram : 0);
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE int chato_key_down(const char* key, int modifiers) {
  return Answer(chato::WebPlatform::Keys().KeyDown(key, static_cast<unsigned>(modifiers)));
}
EMSCRIPTEN_KEEPALIVE int chato_paste(const char* text) {
  chato::WebPlatform::Keys().Paste(text);
  return Answer(true);
}
EMSCRIPTEN_KEEPALIVE int chato_field_changed(const char* before, const char* after) {
  chato::WebPlatform::Keys().FieldChanged(before, after);
  return Answer(false);
}
EMSCRIPTEN_KEEPALIVE int chato_field_edit(const char* input_type, int field_empty) {
  return Answer(chato::WebPlatform::Keys().FieldEdit(input_type, field_empty != 0));
}
// How many keys the program has read: the browser tests wait on it.
EMSCRIPTEN_KEEPALIVE double chato_keys_taken() {
  return static_cast<double>(chato::WebPlatform::Keys().Taken());
}

}  // extern "C"
