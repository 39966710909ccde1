#include "platform/web/web_platform.h"

#include <emscripten.h>

#include "console/cp850.h"
#include "console/pc_facts.h"

// The page's side of the seam (site/page.js sets Module.chato up before
// the program starts).
// clang-format off
EM_JS(void, web_present, (const std::uint8_t* cells, int size, int column, int row, int cursor_visible), {
  Module.chato.present(HEAPU8.subarray(cells, cells + size), column, row, cursor_visible != 0);
});
EM_JS(void, web_tone, (double at_ms, int hz), { Module.chato.tone(at_ms, hz); });
EM_JS(void, web_beep, (double at_ms), { Module.chato.beep(at_ms); });
EM_JS(int, web_time_of_day, (), { return Module.chato.timeOfDay(); });
// The site's host name; empty for a page opened from a file (or no page).
EM_JS(void, web_host_name, (char* buffer, int size), {
  const here = globalThis.location;
  stringToUTF8(here && here.protocol !== "file:" ? here.hostname : "", buffer, size);
});
EM_JS(void, web_argument, (int n, char* buffer, int size), {
  stringToUTF8(Module.chato.argument(n), buffer, size);
});
// Until the deadline (performance.now() milliseconds; negative: none) or,
// with until_key, until the page forwards a key or a break.
EM_ASYNC_JS(void, web_wait, (double deadline, int until_key), {
  await Module.chato.wait(deadline, until_key != 0);
});
// clang-format on

namespace chato {

MillisecondClock::time_point WebPlatform::PageNow() { return MillisecondClock::At(emscripten_get_now()); }

void WebPlatform::Present(const Screen& screen) {
  PackScreen(screen, packed_);
  web_present(packed_.data(), static_cast<int>(packed_.size()), screen.Column(), screen.Row(),
              screen.CursorVisible() ? 1 : 0);
}

void WebPlatform::Beep() { web_beep(MillisecondClock::Ms(timeline_.Position(PageNow()))); }

PageKeys& WebPlatform::Keys() {
  static PageKeys keys;
  return keys;
}

bool WebPlatform::BreakRequested() { return Keys().BreakRequested(); }

bool WebPlatform::KeyWaiting() { return Keys().KeyWaiting(); }

std::uint8_t WebPlatform::ReadKey() {
  while (!Keys().KeyWaiting()) {
    if (Keys().BreakRequested()) return 0;  // the caller's break check ends the program
    web_wait(-1, 1);
  }
  return Keys().TakeKey();
}

void WebPlatform::Pause(std::uint16_t ms) {
  web_wait(MillisecondClock::Ms(timeline_.Advance(PageNow(), ms)), 0);
}

TimeOfDay WebPlatform::Now() {
  const int packed = web_time_of_day();
  return TimeOfDay{static_cast<std::uint8_t>(packed >> 24), static_cast<std::uint8_t>(packed >> 16),
                   static_cast<std::uint8_t>(packed >> 8), static_cast<std::uint8_t>(packed)};
}

void WebPlatform::ToneOn(std::uint16_t hz) {
  web_tone(MillisecondClock::Ms(timeline_.Position(PageNow())), hz);
}

void WebPlatform::ToneOff() { web_tone(MillisecondClock::Ms(timeline_.Position(PageNow())), 0); }

// On the program's timeline, as pauses are, like the terminal's.
void WebPlatform::QueryDriveSize(int) {
  web_wait(MillisecondClock::Ms(
               timeline_.Advance(PageNow(), static_cast<std::uint16_t>(pc::kDriveAccess.count()))),
           0);
}

// No disk to ask: the computer is named after the site it lives on.
std::optional<Text<12>> WebPlatform::VolumeLabel() {
  char utf8[256] = {};
  web_host_name(utf8, sizeof utf8);
  const std::string_view host(utf8);
  // An address (127.0.0.1, [::1]) names no one: the program's own name then.
  const bool named =
      host.find(':') == std::string_view::npos &&
      host.find_first_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ") != std::string_view::npos;
  return Text<12>(named ? VolumeName(host.substr(0, host.find('.'))) : "CHATO");
}

Text<255> WebPlatform::ProgramArgument(int n) {
  char utf8[1024] = {};
  web_argument(n, utf8, sizeof utf8);
  return Text<255>(Utf8ToCp850(utf8));
}

Text<67> WebPlatform::CurrentDirectory() { return Text<67>(kDirectory); }

}  // namespace chato
