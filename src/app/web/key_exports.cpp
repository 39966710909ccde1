// The page's keyboard as the page calls it: each browser event once, as
// the browser names it. The page writes the event's texts (a key's name,
// a paste, the typing field before and after) where chato_event_text says,
// each ending in a NUL, then calls the event's function. Each answer holds
// the two bits of PageKeys::Answer. These run while the program sleeps
// in a wait, so they take nothing from the stack the page's runtime
// would lend (ccall's), only this buffer.
#include <emscripten.h>

#include <cstdint>

#include "platform/web/border.h"
#include "platform/web/web_platform.h"

namespace {

const char* First() { return chato::page::EventText(0); }
const char* Second() { return chato::page::EventText(1); }

int Answer(bool taken) {
  const chato::PageKeys& keys = chato::WebPlatform::Keys();
  return (taken ? chato::PageKeys::kTaken : 0) |
         (keys.KeyWaiting() || keys.BreakRequested() ? chato::PageKeys::kForTheProgram : 0);
}

}  // namespace

extern "C" {

// Room for `size` bytes of texts; the page writes into it.
EMSCRIPTEN_KEEPALIVE char* chato_event_text(int size) { return chato::page::MakeEventRoom(size); }
// The key's name (KeyboardEvent.key).
EMSCRIPTEN_KEEPALIVE int chato_key_down(int modifiers) {
  return Answer(chato::WebPlatform::Keys().KeyDown(First(), static_cast<unsigned>(modifiers)));
}
// The key's name, where no program runs: 1 when it switches the computer on.
EMSCRIPTEN_KEEPALIVE int chato_key_switches_on(int modifiers) {
  return chato::PageKeys::SwitchesOn(First(), static_cast<unsigned>(modifiers)) ? 1 : 0;
}
// The text pasted.
EMSCRIPTEN_KEEPALIVE int chato_paste() {
  chato::WebPlatform::Keys().Paste(First());
  return Answer(true);
}
// The field's text before, then after.
EMSCRIPTEN_KEEPALIVE int chato_field_changed() {
  chato::WebPlatform::Keys().FieldChanged(First(), Second());
  return Answer(false);
}
// The edit's InputEvent.inputType.
EMSCRIPTEN_KEEPALIVE int chato_field_edit(int field_empty) {
  return Answer(chato::WebPlatform::Keys().FieldEdit(First(), field_empty != 0));
}
// How many keys the program has read: the browser tests wait on it.
EMSCRIPTEN_KEEPALIVE double chato_keys_taken() {
  return static_cast<double>(chato::WebPlatform::Keys().Taken());
}

}  // extern "C"
