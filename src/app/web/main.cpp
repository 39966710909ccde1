// chato in a web page: the same program behind the browser's platform.
// The page calls chato_run once the user has switched the computer on,
// and again for every new start; it is told how each run ended.
#include <emscripten.h>

#include "app/web/sharing.h"
#include "flow/flow.h"
#include "platform/web/border.h"
#include "platform/web/web_platform.h"

extern "C" EMSCRIPTEN_KEEPALIVE void chato_run() {
  static chato::WebPlatform platform;
  const int code = chato::RunChato(chato::SharedRun(platform));
  chato::SharedRunEnded();
  // A new start begins with no keys of the run before.
  chato::WebPlatform::Keys().Forget();
  chato::page::Ended(code);
}

// Nothing runs until the page says so: sound may only start after the
// user's first gesture.
int main() { return 0; }
