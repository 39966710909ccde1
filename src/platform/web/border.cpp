// The page's side of the border (border.h): each function a call into
// Module.chato, which the page (site/page/border.js) sets up before the
// program starts.
#include "platform/web/border.h"

#include <emscripten.h>

#include <cstring>
#include <string>

// clang-format off
EM_JS(void, web_present, (const std::uint8_t* cells, int size, int column, int row, int cursor_visible, int blinking), {
  Module.chato.present(HEAPU8.subarray(cells, cells + size), column, row, cursor_visible != 0, blinking != 0);
});
EM_JS(void, web_tone, (double at_ms, int hz, double frame), { Module.chato.tone(at_ms, hz, frame); });
EM_JS(void, web_beep, (double at_ms, double frame), { Module.chato.beep(at_ms, frame); });
// UTF8ToString makes JavaScript strings of both texts during the call, so the page may keep them
// after the program reuses its buffers.
EM_JS(void, web_caption, (double at_ms, const char* original, const char* english), {
  Module.chato.caption(at_ms, UTF8ToString(original), UTF8ToString(english));
});
// The await suspends the program's stack until the page's promise settles, so page events can call
// into the program in the meantime.
EM_ASYNC_JS(void, web_wait_for_sound, (), { await Module.chato.waitForSound(); });
EM_ASYNC_JS(void, web_wait, (double deadline, int until_key), {
  await Module.chato.wait(deadline, until_key != 0);
});
EM_JS(std::uint32_t, web_time_of_day, (), { return Module.chato.timeOfDay(); });
// stringToUTF8 writes at most `size` bytes, the closing NUL included, so a longer word is cut
// short.
EM_JS(void, web_argument, (int n, char* buffer, int size), {
  stringToUTF8(Module.chato.argument(n), buffer, size);
});
EM_JS(void, web_host_name, (char* buffer, int size), {
  const here = globalThis.location;
  stringToUTF8(here && here.protocol !== "file:" ? here.hostname : "", buffer, size);
});
EM_JS(void, web_ended, (int code), { Module.chato.ended(code); });
// clang-format on

namespace chato::page {

// `cells` reaches the page as a view of the program's memory, not a copy: it shows later writes
// too.
void Present(const std::uint8_t* cells, int size, int column, int row, bool cursor_visible, bool blinking) {
  web_present(cells, size, column, row, cursor_visible ? 1 : 0, blinking ? 1 : 0);
}
void Tone(double at_ms, int hz, double frame) { web_tone(at_ms, hz, frame); }
void Beep(double at_ms, double frame) { web_beep(at_ms, frame); }
void Caption(double at_ms, const char* original, const char* english) {
  web_caption(at_ms, original, english);
}
void WaitForSound() { web_wait_for_sound(); }
void Wait(double deadline, bool until_key) { web_wait(deadline, until_key ? 1 : 0); }
std::uint32_t TimeOfDay() { return web_time_of_day(); }
void Argument(int n, char* buffer, int size) { web_argument(n, buffer, size); }
void HostName(char* buffer, int size) { web_host_name(buffer, size); }
void Ended(int code) { web_ended(code); }

namespace {
// One room shared by all events: MakeEventRoom overwrites it, which ends the life of pointers
// EventText gave out before.
std::string& EventRoom() {
  static std::string room;
  return room;
}
}  // namespace

// At least one zeroed byte, so a size of 0 or less still reads as one empty text.
char* MakeEventRoom(int size) {
  EventRoom().assign(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
  return EventRoom().data();
}

// Skips n texts, each with its NUL: in the five bytes "a\0bc\0", 1 gives "bc" at offset 2, and 2
// reaches the end and gives "". The string's own terminator stops strlen where the last text lacks
// a NUL.
const char* EventText(int n) {
  const char* text = EventRoom().c_str();
  const char* end = text + EventRoom().size();
  for (; n > 0 && text < end; --n) text += std::strlen(text) + 1;
  return text < end ? text : "";
}

}  // namespace chato::page
