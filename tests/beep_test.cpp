// Bells the scenes write, through the sound card: SDL's disk driver
// records what the speaker engine plays, and every bell is a beep of its
// own, of full length.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "chat/chat_state.h"
#include "console/console.h"
#include "console/pc_facts.h"
#include "disk_recording.h"
#include "flow/flow.h"
#include "platform/audio/synth.h"
#include "platform/sdl/sound_card.h"
#include "virtual_platform.h"

namespace chato::testing {
namespace {

// The scripted platform, with its bells going to the real speaker engine
// as well (the tones stay out of the recording, which then holds nothing
// but beeps). Pauses move the speaker's timeline on without waiting: the
// disk driver runs flat out, and the recording keeps the timeline.
class SoundCardPlatform : public VirtualPlatform {
 public:
  explicit SoundCardPlatform(Speaker& speaker) : speaker_(speaker) {}
  void Beep() override {
    VirtualPlatform::Beep();
    EXPECT_TRUE(speaker_.Beep());
  }
  void Pause(std::uint16_t ms) override {
    VirtualPlatform::Pause(ms);
    speaker_.Advance(ms);
  }

 private:
  Speaker& speaker_;
};

struct Span {
  std::size_t from, to;  // frames
  double hz;
};

// Stretches of sound (gaps shorter than 2 ms belong to them), with the
// pitch of each from its rising edges.
std::vector<Span> SoundingSpans(const std::vector<float>& s) {
  constexpr std::size_t kGap = std::size_t{2} * kFramesPerMs;
  std::vector<Span> spans;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && std::abs(s[i]) < 0.05f) ++i;
    if (i == s.size()) break;
    const std::size_t from = i;
    std::size_t last = i;
    for (; i < s.size() && i - last <= kGap; ++i)
      if (std::abs(s[i]) >= 0.05f) last = i;
    std::size_t edges = 0;
    std::size_t first_edge = 0;
    std::size_t last_edge = 0;
    for (std::size_t k = from + 1; k <= last; ++k)
      if (s[k - 1] < -0.05f && s[k] >= 0) {
        if (edges++ == 0) first_edge = k;
        last_edge = k;
      }
    const double hz =
        edges > 1 ? static_cast<double>(edges - 1) * kSampleRate / static_cast<double>(last_edge - first_edge)
                  : 0;
    spans.push_back({from, last + 1, hz});
  }
  return spans;
}

struct BellCase {
  const char* what;
  std::function<void(VirtualPlatform&)> script;
  std::function<void()> scene;
};

TEST(Beeps, EveryBellIsABeepOfItsOwnThroughTheSoundCard) {
  const BellCase cases[] = {
      {"the fake prompt's reveal writes two bells",
       [](VirtualPlatform& v) {
         const TimeOfDay prompt = TimeOfDayWhere([](Generator g) { return g.Below(8) == 5; });
         v.SetTimesOfDay({prompt, prompt, TimeOfDayDrawing(10, 0)});
         v.Type("sk");
         for (int i = 0; i < 5; ++i) v.Line("ajuda");
         v.Line("nao");
       },
       [] { FakeShell(); }},
      {"a refused right arrow in the praise quiz beeps twice",
       [](VirtualPlatform& v) {
         v.SetTimeOfDay(TimeOfDayDrawing(4, 0));
         v.Special(kRight);
         v.Type("ac");
       },
       [] {
         ReseedFromClock();
         PraiseQuiz();
       }},
  };
  for (const BellCase& c : cases) {
    SCOPED_TRACE(c.what);
    DiskRecording recording;
    ASSERT_TRUE(recording.Made());
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    std::size_t beeps_posted = 0;
    {
      std::unique_ptr<Speaker> speaker = OpenSoundCard();
      if (!speaker) GTEST_SKIP() << "SDL has no disk audio driver here";
      SoundCardPlatform platform(*speaker);
      AttachConsole(platform);
      chat = ChatState{};
      chat.UserName = "Zeca";
      NormalColours();
      ClearScreen();
      c.script(platform);
      c.scene();
      beeps_posted = platform.beeps.size();
      // Long enough for the disk driver, running flat out, to play it all.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      speaker->Stop();
    }
    unsetenv("SDL_DISKAUDIODELAY");

    ASSERT_EQ(beeps_posted, 2u);
    const std::vector<Span> beeps = SoundingSpans(recording.Samples());
    ASSERT_EQ(beeps.size(), 2u) << "two bells, two beeps";
    for (const Span& b : beeps) {
      EXPECT_NEAR(b.hz, pc::kBeepHz, 10);
      EXPECT_NEAR(static_cast<double>(b.to - b.from), static_cast<double>(SquareSynth::kBeepFrames),
                  2.0 * kFramesPerMs);
    }
    EXPECT_GE(beeps[1].from - beeps[0].to, SquareSynth::kBeepGap - std::size_t{2} * kFramesPerMs)
        << "a silence between them";
  }
}

}  // namespace
}  // namespace chato::testing
