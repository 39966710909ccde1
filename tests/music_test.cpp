/*
 * Drives the music topic from queued keys on a virtual clock, then checks the screens, recorded
 * tones and times it leaves behind. A first visit runs through the yes/no selector, the tune, a
 * first rating, the piano and a second rating; a repeat visit ends without any sound. Keys and
 * clock readings have to be queued before the topic is called, because it runs straight through
 * and throws ScriptExhausted once it needs a key that is not there. The piano's timings are
 * measured from the end of the tune, so that moment is the common zero for the tone checks.
 */
#include <gtest/gtest.h>

#include "scene_test.h"
#include "topics/topics.h"

namespace chato::testing {
namespace {

class MusicTest : public ConversationTest {
 protected:
  // The piano's limit: the tune re-seeds 200 times, then the piano once.
  void PianoLimit(std::uint16_t notes) {
    // The tune uses up the first 200 readings, two for each of its 100 notes, so the piano's draw
    // has to be exactly the 201st. The limit is the drawn number plus 10: PianoLimit(10) scripts a
    // draw of 0 and PianoLimit(36) a draw of 26. Below 10 the cast would wrap to a huge number.
    std::vector<TimeOfDay> times(200, TimeOfDay{8, 0, 0, 0});
    times.push_back(TimeOfDayDrawing(35, static_cast<std::uint16_t>(notes - 10)));
    vp.SetTimesOfDay(times);
  }
  // The bound is inclusive: asked from TuneEnd(), the list begins with the tune's own tone off,
  // which callers drop before they compare piano notes.
  std::vector<ToneEvent> TonesFrom(std::uint64_t from) const {
    std::vector<ToneEvent> out;
    for (const ToneEvent& e : vp.tones)
      if (e.at_ms >= from) out.push_back(e);
    return out;
  }
  // Notes fill indexes 0 to 99, so index 100 is the off. With fewer events at() throws instead of
  // reading past the end.
  std::uint64_t TuneEnd() const { return vp.tones.at(100).at_ms; }  // the tune's tone off
};

TEST_F(MusicTest, RepeatVisit) {
  chat.MusicVisited = true;
  WriteLine("menu");
  vp.captions.clear();  // the menu's stand-in is the test's, not the program's
  TopicMusic();
  EXPECT_EQ(FrameShowing(vp, "Desista!"),
            (Lines{"menu", "Conversar sobre musica de novo?",
                   "Escuta aqui, o Zeca, voce nao tem a menor nocao artistica.", "Desista!"}));
  EXPECT_EQ(NonEmptyTail(), Lines{"Escolha outro assunto."});
  EXPECT_TRUE(vp.tones.empty());
  // Nothing was typed, so these six seconds are the program's own pauses.
  EXPECT_EQ(vp.now_ms, 6000u);
}

struct SelectorKeys {
  const char* what;
  std::function<void(VirtualPlatform&)> keys;
  // Where " SIM " starts when Enter is read, 10 or 30; " NAO " takes the other place. Moving the
  // highlight swaps the words, so yes is the one chosen either way.
  int sim_column;
  // Makes a failing case print its description instead of the raw bytes of the struct.
  friend void PrintTo(const SelectorKeys& c, std::ostream* os) { *os << c.what; }
};
using SelectorTest = CasesOf<MusicTest, SelectorKeys>;

TEST_P(SelectorTest, TheSelectorAlwaysHighlightsYes) {
  const SelectorKeys& c = GetParam();
  c.keys(vp);
  vp.Enter();
  EXPECT_THROW(TopicMusic(), ScriptExhausted);  // it stops at "Aperte alguma tecla"
  const Screen& s = ConsoleScreen();
  const int nao_column = c.sim_column == 10 ? 30 : 10;
  EXPECT_EQ(Cells(s, c.sim_column, 7, 5), " SIM ");
  EXPECT_EQ(Cells(s, nao_column, 7, 5), " NAO ");
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(s.At(c.sim_column + i, 7).fg, 1);
    EXPECT_EQ(s.At(c.sim_column + i, 7).bg, 7);
    EXPECT_EQ(s.At(nao_column + i, 7).fg, 7);
    EXPECT_EQ(s.At(nao_column + i, 7).bg, 1);
  }
  EXPECT_EQ(Rows(8, 12),
            (Lines{"", "SIM ???", "Que bom!", "Entao la vou eu. Aperte alguma tecla para voce ouvir",
                   "uma musica de minha autoria"}));
  // The cursor rests at column 35 of row 7 when Enter is read.
  const Screen* before = nullptr;
  for (const Screen& f : vp.frames)
    if (Row(f, 9).empty() && Row(f, 7).find("SIM") != std::string::npos) before = &f;
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(before->Column(), 35);
  EXPECT_EQ(before->Row(), 7);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, SelectorTest,
    ::testing::Values(SelectorKeys{"Enter at once", [](VirtualPlatform&) {}, 10},
                      SelectorKeys{"right", [](VirtualPlatform& v) { v.Special(kRight); }, 30},
                      SelectorKeys{"right, left",
                                   [](VirtualPlatform& v) {
                                     v.Special(kRight);
                                     v.Special(kLeft);
                                   },
                                   10},
                      SelectorKeys{"capital M acts as right", [](VirtualPlatform& v) { v.Type("M"); }, 30},
                      SelectorKeys{"small m does nothing", [](VirtualPlatform& v) { v.Type("m"); }, 10},
                      SelectorKeys{"small k does nothing",
                                   [](VirtualPlatform& v) {
                                     // Starts from the right, so a small k taken for the left
                                     // arrow would show as SIM back at column 10.
                                     v.Special(kRight);
                                     v.Type("kx");
                                   },
                                   30},
                      SelectorKeys{"up and down do nothing",
                                   [](VirtualPlatform& v) {
                                     v.Special(kUp);
                                     v.Special(kDown);
                                   },
                                   10}));

// One script covers the whole visit, and each key must be read by the stage it was queued for; a
// stage taking one too many or too few shifts all the later ones.
TEST_F(MusicTest, TheWholeFirstVisit) {
  PianoLimit(10);
  vp.Enter();     // selector
  vp.Type("t");   // hear the tune
  vp.Type("x9");  // ignored at the first rating, silently
  vp.Special(kLeft);
  vp.Type("2");
  vp.Type("1a2");   // piano: a silent first note, A, a digit
  vp.Special(kUp);  // its zero is silent, its code sounds as H
  vp.Type("qwertyu");
  vp.Type("12");      // refused at the second rating: beeps
  vp.Special(kDown);  // two keys, two beeps
  vp.Type("0");
  TopicMusic();
  EXPECT_EQ(vp.KeysLeft(), 0u);
  EXPECT_TRUE(chat.MusicVisited);
  EXPECT_EQ(chat.SoundValue, 10);
  EXPECT_EQ(chat.NoteCount, 10);
  // The tune: 100 notes of 100 ms, then off.
  for (int i = 0; i < 100; ++i)
    EXPECT_EQ(vp.tones[static_cast<std::size_t>(i) + 1].at_ms - vp.tones[static_cast<std::size_t>(i)].at_ms,
              100u);
  const std::uint64_t piano = TuneEnd();
  std::vector<ToneEvent> want;
  std::uint64_t t = piano;
  // One entry for each code the piano reads, 0 for a silent one. A silent code still takes its 200
  // ms and still records an off, so twelve codes last 2400 ms and give 21 events: nine sounding
  // pairs and three lone offs.
  for (int hz : {0, 530, 0, 0, 890, 1340, 1420, 1590, 1780, 2000, 2160, 2380}) {
    if (hz) want.push_back({t, static_cast<std::uint16_t>(hz)});
    want.push_back({t + 200, 0});
    t += 200;
  }
  const std::uint64_t chega = t;  // then CHEGA and the texts until the second rating
  std::vector<ToneEvent> got = TonesFrom(piano);
  got.erase(got.begin());  // the tune's own tone off
  ASSERT_GE(got.size(), want.size());
  EXPECT_EQ(std::vector<ToneEvent>(got.begin(), got.begin() + static_cast<long>(want.size())), want);
  const std::vector<ToneEvent> beeps(got.begin() + static_cast<long>(want.size()), got.end());
  // Four refused codes, 1, 2 and the two halves of the down arrow, each give an on and an off 100
  // ms later. The accepted 0 adds nothing.
  ASSERT_EQ(beeps.size(), 8u);
  for (std::size_t i = 0; i < 8; i += 2) {
    EXPECT_EQ(beeps[i].hz, 2000);
    EXPECT_EQ(beeps[i + 1], (ToneEvent{beeps[i].at_ms + 100, 0}));
  }
  // The first beep waits for the three pauses after the last note, 6000 ms, although its key was
  // queued from the start.
  EXPECT_EQ(beeps[0].at_ms, chega + 1500 + 1500 + 3000);
  EXPECT_EQ(NonEmptyTail(), Lines{"Depois dessa eu quero ate mudar de assunto!"});
  const Lines interrupted = FrameShowing(vp, "  CHEGA!!!", Which::kFirst);
  EXPECT_EQ(LastRows(interrupted, 4),
            (Lines{"e a sua vez de tocar. Utilize o proprio teclado. (Aperte so nas letras)", "", "",
                   "  CHEGA!!!"}));
  const Screen* rating = ScreenShowing(vp, "Opcoes [0] ->", Which::kFirst);
  ASSERT_NE(rating, nullptr);
  const Lines rows = FrameShowing(vp, "Opcoes [0] ->", Which::kFirst);
  EXPECT_EQ(LastRows(rows, 6),
            (Lines{"", "* escolha", "", "0 - A coisa pior do mundo", "", "Opcoes [0] ->"}));
  // Rows count from 1 and the prompt is the last one, so the option sits two above it: with 6
  // rows, row 4.
  const int option_row = static_cast<int>(rows.size()) - 2;
  // Read as 27 cells because the text is 25 long and the two blanks after it are missing from the
  // trimmed rows compared above.
  EXPECT_EQ(Cells(*rating, 1, option_row, 27), "0 - A coisa pior do mundo  ");
  EXPECT_EQ(rating->At(1, option_row).fg, 15);
  EXPECT_EQ(rating->At(1, option_row + 2).fg, 14);
  const Screen* first = ScreenShowing(vp, "Opcoes [0,1,2] ->", Which::kFirst);
  ASSERT_NE(first, nullptr);
  const int muito_otimo = RowContaining(*first, "1 - Muito otimo");
  ASSERT_NE(muito_otimo, 0);
  EXPECT_EQ(first->At(1, muito_otimo).fg, 15);
}

TEST_F(MusicTest, PianoFrequenciesRiseAlongTheKeyboardRows) {
  const std::string rows = "ZXCVBNMASDFGHJKLQWERTYUIOP";
  const int hz[] = {265,  297,  335,  355,  397,  445,  500,  530,  595,  670,  710,  795,  890,
                    1000, 1060, 1190, 1340, 1420, 1590, 1780, 2000, 2160, 2380, 2680, 2840, 3180};
  PianoLimit(26 + 10);  // more than 26: the piano waits after the last key
  vp.Enter();
  vp.Type("t");
  vp.Type("0");
  std::string keys;
  // Alternates small and capital letters (z, X, c, V...), adding 32 to make a small one, so both
  // cases must reach the same table of pitches.
  for (std::size_t i = 0; i < rows.size(); ++i)
    keys.push_back(i % 2 ? rows[i] : static_cast<char>(rows[i] + 32));
  vp.Type(keys);
  EXPECT_THROW(TopicMusic(), ScriptExhausted);
  std::vector<ToneEvent> got = TonesFrom(TuneEnd());
  std::vector<int> heard;
  // Skipping the zeros drops the tune's off along with every note's, so nothing has to be erased
  // first here.
  for (const ToneEvent& e : got)
    if (e.hz) heard.push_back(e.hz);
  EXPECT_EQ(heard, std::vector<int>(std::begin(hz), std::end(hz)));
}

TEST_F(MusicTest, KeysTypedAheadPlayInOrder) {
  PianoLimit(10);
  vp.Enter();
  vp.Type("t");
  vp.Type("0");
  vp.Type("a");
  // With the "a" before them, the nine make ten notes, exactly the limit, which leaves the last 0
  // for the second rating.
  vp.TypeAfter(0, "sssssssss");  // held down: all waiting before the first note ends
  vp.Type("0");
  TopicMusic();
  std::vector<ToneEvent> got = TonesFrom(TuneEnd());
  got.erase(got.begin());
  ASSERT_GE(got.size(), 20u);
  for (std::size_t i = 0; i < 20; i += 2) {
    // i steps over on/off pairs, so 100 * i is 200 ms a note: the third note, i = 4, starts 400 ms
    // after the first. Each note starts as the one before it ends, with no gap and none lost.
    EXPECT_EQ(got[i].at_ms, got[0].at_ms + 100 * i);
    EXPECT_EQ(got[i + 1].at_ms, got[i].at_ms + 200);
  }
}

}  // namespace
}  // namespace chato::testing
