#include <gtest/gtest.h>

#include "scene_test.h"
#include "topics/topics.h"

namespace chato::testing {
namespace {

class ComputersTest : public SceneTest {
 protected:
  // The backgrounds the user saw, in order, one per change of colour.
  std::vector<int> BackgroundsShown() const {
    std::vector<int> seen;
    for (const Screen& f : vp.frames) {
      const int bg = f.At(40, 20).bg;
      if (seen.empty() || seen.back() != bg) seen.push_back(bg);
    }
    return seen;
  }
};

TEST_F(ComputersTest, RepeatVisit) {
  chat.ComputersVisited = true;
  TopicComputers();
  EXPECT_EQ(FrameShowing(vp, "Denovo?"), Lines{"Denovo?"});
  EXPECT_EQ(vp.now_ms, 1500u);
  EXPECT_EQ(NonEmptyTail(), Lines{});
}

// The command-line word.
using DrivesTest = CasesOf<ComputersTest, std::string>;

TEST_P(DrivesTest, TheTantrumQueriesBothDrivesOnEveryPass) {
  const std::string& word = GetParam();
  if (!word.empty()) vp.arguments = {word};
  vp.Type("xs");
  TopicComputers();
  ASSERT_EQ(vp.drive_queries.size(), 20u);
  for (std::size_t i = 0; i < 20; ++i) EXPECT_EQ(vp.drive_queries[i].drive, i % 2 == 0 ? 1 : 2);
  // No pause of its own: the queries set the pace.
  EXPECT_EQ(vp.now_ms, 1000u + 3000 + 1500 + 2000);
  // Each flash stands while the next pass queries the drives; the last
  // one gives way to the normal colours at once.
  EXPECT_EQ(BackgroundsShown(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 0, 1}));
}

INSTANTIATE_TEST_SUITE_P(AnyWordButNoDisk, DrivesTest, ::testing::Values("", "format", "NODISKX", " nodisk"));

using NoDiskTest = CasesOf<ComputersTest, std::string>;

TEST_P(NoDiskTest, NoDiskReplacesTheQueriesWithPauses) {
  vp.arguments = {GetParam(), "ignored"};
  vp.Type("S");
  TopicComputers();
  EXPECT_TRUE(vp.drive_queries.empty());
  const std::uint64_t tone_start = 4000;
  EXPECT_EQ(vp.tones,
            (std::vector<ToneEvent>{
                {0, 1500}, {1000, 0}, {tone_start, 3000}, {tone_start + std::uint64_t{9} * 200, 0}}));
  EXPECT_EQ(BackgroundsShown(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 1}));
}

INSTANTIATE_TEST_SUITE_P(AnyLetterCase, NoDiskTest, ::testing::Values("NODISK", "nodisk", "NoDiSk"));

TEST_F(ComputersTest, TheBannerAndTheRestore) {
  vp.arguments = {"nodisk"};
  WriteLine("menu");
  vp.captions.clear();  // the menu's stand-in is the test's, not the program's
  vp.Type("s");
  TopicComputers();
  const Screen* banner = ScreenShowing(vp, "                          VOCE ME DEIXOU IRRITADO!");
  ASSERT_NE(banner, nullptr);
  EXPECT_EQ(Row(*banner, 2), "Voce tem alguma coisa contra computadores que nao querem trabalhar?");
  EXPECT_EQ(Row(*banner, 3), "");
  for (int r = 4; r <= 6; ++r) {
    for (int c = 1; c <= 77; ++c) ASSERT_EQ(banner->At(c, r).bg, 4) << r << "," << c;
    EXPECT_EQ(banner->At(30, r).fg, 15);
    EXPECT_TRUE(banner->At(30, r).blink);
    for (int c = 78; c <= 80; ++c) EXPECT_EQ(banner->At(c, r), (Cell{' ', 14, 1, false})) << "kept colours";
  }
  EXPECT_EQ(banner->At(27, 5).ch, 'V');
  // Restored to yellow on blue before the tone stops.
  EXPECT_EQ(Rows(1, 3), (Lines{"Isso e pra voce ficar esperto!", "Da proxima vez eu me formato!", ""}));
  EXPECT_EQ(ConsoleScreen().At(80, 25), (Cell{' ', 14, 1, false}));
  EXPECT_TRUE(chat.ComputersVisited);
}

TEST_F(ComputersTest, ABannerThatScrollsIsRedToTheEdge) {
  vp.arguments = {"nodisk"};
  MoveCursor(1, 25);
  vp.Type("s");
  TopicComputers();
  const Screen* banner = ScreenShowing(vp, "                          VOCE ME DEIXOU IRRITADO!");
  ASSERT_NE(banner, nullptr);
  // The rows came from scrolling, filled in the colours of the moment.
  for (int r = 22; r <= 24; ++r) EXPECT_EQ(banner->At(80, r), (Cell{' ', 15, 4, true})) << r;
}

TEST_F(ComputersTest, TheRestartClearsEveryFlag) {
  chat.FootballVisited = chat.WomenVisited = chat.FoodVisited = chat.JokesVisited = chat.SexVisited =
      chat.MusicVisited = true;
  vp.Type("?n");
  vp.Special(kF1);  // any key, even one of two codes
  TopicComputers();
  EXPECT_FALSE(chat.FootballVisited || chat.WomenVisited || chat.FoodVisited || chat.JokesVisited ||
               chat.SexVisited || chat.MusicVisited || chat.ComputersVisited);
  EXPECT_EQ(FrameShowing(vp, "Que que voce acha? Aperte qualquer tecla para comecarmos."),
            (Lines{"Voce tem alguma coisa contra computadores que nao querem trabalhar?",
                   "Bom neste caso vou poder ficar o resto do", "dia jogando conversa fora sem me preocupar!",
                   "TIVE UMA IDEIA!", "Vamos comecar tudo de novo!",
                   "Que que voce acha? Aperte qualquer tecla para comecarmos."}));
  EXPECT_EQ(NonEmptyTail(), Lines{});
  EXPECT_EQ(vp.KeysLeft(), 1u);  // the second code stays for the menu's flush
  EXPECT_TRUE(vp.tones.empty());
}

}  // namespace
}  // namespace chato::testing
