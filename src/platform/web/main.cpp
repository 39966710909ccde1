// chato in a web page: the same program behind the browser's platform.
// The page calls chato_run once the user has switched the computer on,
// and again for every new start; it is told how each run ended.
#include <emscripten.h>

#include <exception>

#include "chat/chat_state.h"
#include "console/console.h"
#include "console/cp850.h"
#include "flow/flow.h"
#include "platform/web/web_platform.h"

EM_JS(void, web_ended, (int code), { Module.chato.ended(code); });

extern "C" {

EMSCRIPTEN_KEEPALIVE void chato_run() {
  static chato::WebPlatform platform;
  chato::chat = chato::ChatState{};  // every run starts from nothing, like a fresh start of the PC
  chato::AttachConsole(platform);
  platform.Resync();  // the last run's timeline is over
  int code = 0;
  try {
    chato::MainProgram();
  } catch (const chato::ProgramExit& exit) {
    code = exit.code;
  } catch (const std::exception&) {
    code = 1;
  }
  web_ended(code);
}

// The page's key and text tables come from the program's own code page.
EMSCRIPTEN_KEEPALIVE int chato_cp850_glyph(int code) {
  return static_cast<int>(chato::Cp850Glyph(static_cast<std::uint8_t>(code)));
}
EMSCRIPTEN_KEEPALIVE int chato_cp850_from_unicode(int ch) {
  const auto code = chato::Cp850FromUnicode(static_cast<char32_t>(ch));
  return code ? *code : -1;
}

}  // extern "C"

// Nothing runs until the page says so: sound may only start after the
// user's first gesture.
int main() { return 0; }
