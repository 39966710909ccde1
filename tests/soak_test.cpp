// Ten thousand turns of the menu: the program's memory stays flat.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer keeps its own heap; g++ ships no header for its query.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "chat/chat_state.h"
#include "console/console.h"
#include "flow/flow.h"
#include "virtual_platform.h"

namespace chato::testing {
namespace {

std::size_t AllocatedBytes() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#elif defined(__EMSCRIPTEN__)
  return static_cast<std::size_t>(mallinfo().uordblks);  // its malloc predates mallinfo2
#else
  return mallinfo2().uordblks;
#endif
}

// Notes the heap in use when the script is down to given numbers of keys.
class SamplingPlatform : public VirtualPlatform {
 public:
  std::uint8_t ReadKey() override {
    const std::uint8_t key = VirtualPlatform::ReadKey();
    if (KeysLeft() == 9000) after_1000 = AllocatedBytes();
    if (KeysLeft() == 0) after_10000 = AllocatedBytes();
    return key;
  }
  std::size_t after_1000 = 0, after_10000 = 0;
};

TEST(Soak, TenThousandMenuTurnsKeepMemoryFlat) {
  SamplingPlatform vp;
  vp.record_frames = false;
  vp.record_captions = false;
  AttachConsole(vp);
  chat = ChatState{};
  // Everything but the alarm done: the menu comes back after every turn.
  chat.FootballVisited = chat.WomenVisited = chat.JokesVisited = chat.ComputersVisited = chat.MusicVisited =
      true;
  vp.SetTimesOfDay({TimeOfDayDrawing(10, 2), TimeOfDayDrawing(3, 1)});
  vp.Line("Zeca");
  for (int i = 0; i < 10000; ++i) vp.Type(i % 2 ? "6" : "2");  // "Denovo?" and the food, again and again
  EXPECT_THROW(MainProgram(), ScriptExhausted);
  ASSERT_GT(vp.after_1000, 0u);
  EXPECT_LE(vp.after_10000, vp.after_1000 + 1024)
      << "grew by " << (vp.after_10000 - vp.after_1000) << " bytes over 9000 turns";
  EXPECT_EQ(Row(1), "Sobre o que voce quer conversar?");
}

}  // namespace
}  // namespace chato::testing
