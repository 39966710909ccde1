// Key streams into the line editor: the first byte is the capacity asked
// for, the rest are keys, each line ended where the stream has an Enter.
// Whatever the keys, a line holds at most the PC's line and at most the
// capacity, and the cursor stays on the screen.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "console/console.h"
#include "console/pc_facts.h"
#include "virtual_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t capacity = data[0];
  chato::testing::VirtualPlatform vp;
  vp.record_frames = false;
  chato::AttachConsole(vp);
  vp.Type(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  vp.Enter();
  try {
    while (vp.KeysLeft() > 0) {
      const chato::LongText line = chato::ReadLine(capacity);
      if (line.size() > std::min<std::size_t>(capacity, chato::pc::kLineLimit)) std::abort();
      const chato::Screen& s = chato::ConsoleScreen();
      if (s.Column() < 1 || s.Column() > chato::Screen::kColumns || s.Row() < 1 ||
          s.Row() > chato::Screen::kRows)
        std::abort();
    }
  } catch (const chato::testing::ScriptExhausted&) {
    // A two-part key's first half ate the last Enter: the user is still typing.
  }
  return 0;
}
