/*
 * Plays the food topic and the siren topic against scripted keys and a virtual clock, then
 * compares the recorded frames, tones, time and chat state. The food draw is fixed through the
 * time of day that seeds the scene. The siren runs until a key is waiting, so the alarm tests
 * queue the ending key before calling TopicSex, and its frequency and direction stay in chat
 * between calls.
 */
#include <gtest/gtest.h>

#include "scene_test.h"
#include "topics/topics.h"

namespace chato::testing {
namespace {

using FoodTest = CasesOf<SceneTest, std::uint16_t>;

TEST_P(FoodTest, OneLineOrFiveByTheDrawThenTheRepeatVisit) {
  const std::uint16_t draw = GetParam();
  const Lines five{
      "Nao to afim de falar sobre comida!", "Onde ja se viu falar de comida com um computador!!!",
      "Voce ja viu computador comer, meu filho?", "Parece que e moco!", "Escolhe outro assunto ai."};
  SeedAt(TimeOfDayDrawing(5, draw));
  TopicFood();
  EXPECT_TRUE(chat.FoodVisited);
  EXPECT_EQ(chat.Choice, draw);
  const Lines want = draw <= 2 ? five : Lines{five[0]};
  EXPECT_EQ(FrameShowing(vp, want.back(), Which::kFirst), want);
  // The first sentence opens both versions, so on draws 3 and 4 a frame holding it does not tell
  // them apart; the clock does, 1500 ms against 8500.
  EXPECT_EQ(vp.now_ms, draw <= 2 ? 8500u : 1500u);
  EXPECT_EQ(NonEmptyTail(), Lines{});
  TopicFood();  // and again: the repeat visit
  EXPECT_EQ(FrameShowing(vp, "Ja disse que nao to afim de falar sobre comida, cacete!"),
            Lines{"Ja disse que nao to afim de falar sobre comida, cacete!"});
}

INSTANTIATE_TEST_SUITE_P(EveryDraw, FoodTest, ::testing::Values(0, 1, 2, 3, 4), DrawName<std::uint16_t>);

class AlarmTest : public SceneTest {};

TEST_F(AlarmTest, TheFirstSirenStartsAtZeroFalling) {
  vp.TypeAt(0, "typed before");  // flushed: it must not end the siren at once
  vp.TypeAfter(1000, "x");
  TopicSex();
  // 0 Hz is ignored, -10 reaches the speaker as 65526 Hz, 0 and 10 are
  // ignored, and from 20 Hz the siren climbs.
  ASSERT_GE(vp.tones.size(), 6u);
  EXPECT_EQ(std::vector<ToneEvent>(vp.tones.begin(), vp.tones.begin() + 5),
            (std::vector<ToneEvent>{{1, 65526}, {4, 20}, {5, 30}, {6, 40}, {7, 50}}));
  // One step per millisecond, all the way up to 2100 and back to 400.
  std::vector<int> hz;
  for (const ToneEvent& e : vp.tones) hz.push_back(e.hz);
  // With 20 Hz at ms 4 and 10 Hz a step, the top comes at ms 212 and the bottom 1700 / 10 = 170
  // tones later, at ms 382, well before the key that ends the siren.
  const auto top = std::find(hz.begin(), hz.end(), 2100);
  ASSERT_NE(top, hz.end());
  EXPECT_EQ(*(top + 1), 2090);
  const auto bottom = std::find(top, hz.end(), 400);
  ASSERT_NE(bottom, hz.end());
  EXPECT_EQ(bottom - top, 170);
  EXPECT_EQ(*(bottom + 1), 410);
  EXPECT_EQ(vp.tones.back().hz, 0);
  EXPECT_TRUE(chat.SexVisited);
  EXPECT_EQ(vp.KeysLeft(), 1u);  // the key that ended it stays for the menu's flush
}

TEST_F(AlarmTest, TheScreenDuringAndAfter) {
  vp.TypeAfter(50, "x");
  MoveCursor(5, 5);
  TopicSex();
  const Screen* alarm = ScreenShowing(vp, "                                  TARADO!!!");
  ASSERT_NE(alarm, nullptr);
  EXPECT_FALSE(alarm->CursorVisible());
  EXPECT_EQ(Cells(*alarm, 34, 12, 11), " TARADO!!! ");
  EXPECT_EQ(alarm->At(35, 12), (Cell{'T', 14, 4, true}));
  EXPECT_EQ(alarm->At(1, 1), (Cell{' ', 14, 4, true}));
  EXPECT_EQ(alarm->Row(), 13);
  EXPECT_EQ(NonEmptyTail(), Lines{"Escolha outro assunto, seu pervertido:"});
  EXPECT_EQ(ConsoleScreen().At(80, 25), (Cell{' ', 14, 1, false}));
  EXPECT_TRUE(ConsoleScreen().CursorVisible());
}

TEST_F(AlarmTest, ASecondAlarmGoesOnWhereTheFirstStopped) {
  // By 300 ms the siren has turned at 2100 Hz and is falling near 1220, far from both limits, so
  // the next step must keep its direction.
  vp.TypeAfter(300, "x");
  TopicSex();
  const std::int16_t stopped = chat.SirenFrequency;
  const bool rising = chat.SirenRising;
  FlushKeys();
  vp.tones.clear();
  vp.TypeAfter(5, "y");
  TopicSex();
  ASSERT_FALSE(vp.tones.empty());
  EXPECT_EQ(vp.tones.front().hz, stopped);
  EXPECT_EQ(vp.tones[1].hz, stopped + (rising ? 10 : -10));
}

TEST_F(AlarmTest, ATwoCodeKeyEndsItAndIsFlushedWhole) {
  vp.SpecialAt(20, kF1);
  TopicSex();
  // The siren notices the key without reading it, so both of its codes are still queued here.
  EXPECT_EQ(vp.KeysLeft(), 2u);
  FlushKeys();
  EXPECT_EQ(vp.KeysLeft(), 0u);
}

}  // namespace
}  // namespace chato::testing
