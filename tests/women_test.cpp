/*
 * Plays the women topic on scripted keys and checks the text, colours, tones and elapsed time it
 * leaves behind. A test first has SeedWhere find a seed whose draws lead to the wanted branch,
 * then queues keys on vp, and only then calls Run. Frames are looked up afterwards by a line they
 * show, so text since cleared or scrolled away can still be checked. The draw predicates must make
 * the same draws in the same order as the scene, or the seed leads to another branch and the keys
 * no longer fit.
 */
#include <gtest/gtest.h>

#include "scene_test.h"
#include "topics/topics.h"

namespace chato::testing {
namespace {

class WomenTest : public ConversationTest {
 protected:
  // Requires an empty key queue at the end, so a key wrongly accepted or refused earlier shows up
  // as a leftover or a shortage. The repeat visit cannot use this: it closes with another line and
  // has the visited flag set beforehand.
  void Run() {
    TopicWomen();
    EXPECT_EQ(vp.KeysLeft(), 0u) << ScreenText();
    EXPECT_EQ(NonEmptyTail(), Lines{"Vamos conversar sobre outra coisa agora."});
    EXPECT_TRUE(chat.WomenVisited);
  }
  // The draws that lead to each part of the scene.
  static bool TheQuestionnaire(Generator& g) { return g.Below(3) <= 1 && g.Below(2) == 0; }
  // The generator comes by reference so that each draw advances it and callers can chain more.
  // Draws of 0, 1, 1 pick sentence 1; && stops at the first mismatch.
  static bool TheRumours(Generator& g, int sentence) {
    return g.Below(3) <= 1 && g.Below(2) == 1 && g.Below(2) == sentence;
  }
  // Shares its first draw, 2, with the grumble; the second splits them, 0 to 3 here and 4 there.
  // The third decides whether the ENIAC line is spoken.
  static bool TheLoveStory(Generator& g, int eniac) {
    return g.Below(3) == 2 && g.Below(5) <= 3 && g.Below(2) == eniac;
  }
  static bool TheGrumble(Generator& g) { return g.Below(3) == 2 && g.Below(5) == 4; }
};

TEST_F(WomenTest, RepeatVisit) {
  chat.WomenVisited = true;
  TopicWomen();
  EXPECT_EQ(FrameShowing(vp, "Vamos conversar sobre outra coisa."),
            (Lines{"Mulher outra vez?", "Voce so pensa nisso? Nem o meu antivirus e tao insistente.",
                   "Vamos conversar sobre outra coisa."}));
  // No key is scripted, so this pins the length of the scene's own pauses.
  EXPECT_EQ(vp.now_ms, 5500u);
  EXPECT_EQ(NonEmptyTail(), Lines{});
}

TEST_F(WomenTest, TheQuestionnaire) {
  SeedWhere([](Generator g) { return TheQuestionnaire(g); });
  vp.Type("k");    // confirms the loaded question
  vp.Type("q");    // "Aperte alguma tecla ai"
  // F and 1 must be refused and A taken. Were F accepted, the later keys would answer the wrong
  // questions.
  vp.Type("f1a");  // question 1: F is not an option there
  // L is refused here though question 3 accepts it: the range of letters belongs to the question.
  vp.Type("Lb");   // question 2
  vp.Type("l");    // question 3 takes A to L
  vp.Type("zE");   // question 4
  Run();
  const Lines announced = FrameShowing(vp, "lembre: eu estou de olho, viu?", Which::kFirst);
  // The first long row fills all 80 columns, which is why the word is split by hand at "ques-".
  EXPECT_EQ(LastRows(announced, 4),
            (Lines{"", "Agora, para fins estritamente cientificos, voce vai responder a um pequeno ques-",
                   "tionario sobre a sua vida, os seus medos e a sua coragem. Responda a verdade, e",
                   "lembre: eu estou de olho, viu?"}));
  // Each question in its colour; two empty rows before question 3.
  const Screen* q3 = ScreenShowing(vp, "3) Qual e o seu programa favorito de sabado a noite?", Which::kFirst);
  ASSERT_NE(q3, nullptr);
  const int r3 = RowContaining(*q3, "3) Qual e o seu programa favorito de sabado a noite?");
  ASSERT_GE(r3, 3);
  EXPECT_EQ(Row(*q3, r3 - 1), "");
  EXPECT_EQ(Row(*q3, r3 - 2), "");
  EXPECT_EQ(Row(*q3, r3 - 3), "E - Todas as respostas anteriores.");
  EXPECT_EQ(q3->At(1, r3).fg, 15);
  // Questions 1 and 2 start their options two rows below the title; laid out likewise, the twelve
  // options A to L end at r3 + 13, so the colour holds down to L.
  EXPECT_EQ(q3->At(1, r3 + 13).fg, 15);
  const Screen* q4 = ScreenShowing(vp, "4) Se voce encontrasse um rato no seu quarto, voce:", Which::kFirst);
  ASSERT_NE(q4, nullptr);
  const int r4 = RowContaining(*q4, "4) Se voce encontrasse um rato no seu quarto, voce:");
  EXPECT_EQ(q4->At(1, r4).fg, 11);
  EXPECT_EQ(Row(*q4, r4 - 1), "");
  EXPECT_EQ(Row(*q4, r4 - 2), "L - Todas as respostas acima.");
  const Screen* q1 = ScreenShowing(vp, "1) Quando voce ve uma barata, o que voce faz?", Which::kFirst);
  ASSERT_NE(q1, nullptr);
  EXPECT_EQ(Row(*q1, 1), "");
  EXPECT_EQ(q1->At(1, 2).fg, 10);
  EXPECT_EQ(Rows(1, 1), Lines{"Vamos conversar sobre outra coisa agora."});
  // Questions 1 and 2 share their answers but for option C's first letter.
  const Screen* q2 = ScreenShowing(vp, "2) E quando assiste a um filme de terror?", Which::kFirst);
  ASSERT_NE(q2, nullptr);
  EXPECT_EQ(Row(*q2, 10), "2) E quando assiste a um filme de terror?");
  EXPECT_EQ(q2->At(1, 10).fg, 12);
  for (int o = 0; o < 5; ++o) {
    std::string one = Row(*q2, 4 + o);
    std::string two = Row(*q2, 12 + o);
    if (o == 2) {
      // Index 4 is the first letter after "C - ". Both are checked, then masked alike so the rest
      // of the row can be compared whole.
      EXPECT_EQ(one[4], 'C');
      EXPECT_EQ(two[4], 'c');
      one[4] = two[4] = '?';
    }
    EXPECT_EQ(one, two);
  }
  const Lines thanks = FrameShowing(vp, "voce nao ficar nervoso(a)!", Which::kFirst);
  EXPECT_EQ(LastRows(thanks, 2), (Lines{"Obrigado por colaborar. Eu vou encerrar o teste, que e para",
                                        "voce nao ficar nervoso(a)!"}));
}

// The sentence drawn, and how it shows.
struct Sentence {
  // The value of the third draw in TheRumours.
  int draw;
  const char* shown;
  // GoogleTest finds this by argument-dependent lookup and names a failing case by its sentence.
  friend void PrintTo(const Sentence& c, std::ostream* os) { *os << c.shown; }
};
using RiggedTypingTest = CasesOf<WomenTest, Sentence>;

TEST_P(RiggedTypingTest, TheRiggedTypingShowsItsOwnSentence) {
  const auto [sentence, shown] = GetParam();
  // The copy into s is needed because a structured binding cannot be captured directly before
  // C++20.
  SeedWhere([s = sentence](Generator g) { return TheRumours(g, s); });
  // Accepted keys count whatever they are; Enter, Backspace, '.' and the
  // zero of an arrow are refused; the arrow's code 'H' counts.
  vp.Type("\r\b.");
  vp.Special(kUp);
  // One short of the sentence, since the arrow's 'H' has already counted: 17 characters for "EU
  // SOU UM FRANGO!" take 'H' and 16 x's. One more would be left in the queue.
  vp.Type(std::string(std::string_view(shown).size() - 1, 'x'));
  Run();
  const Lines rows = FrameShowing(vp, "HA! HA! HA! Eu sabia!", Which::kFirst);
  EXPECT_EQ(LastRows(rows, 3), (Lines{"Digite \"EU SOU MACHO MESMO!\", e vamos deixar de lado as fofocas.",
                                      std::string("-> ") + shown, "HA! HA! HA! Eu sabia!"}));
  const Lines end = FrameShowing(vp, "Pamonha!", Which::kFirst);
  EXPECT_EQ(LastRows(end, 8), (Lines{"Medroso!", "Molenga!", "Frouxo!", "Bunda-mole!", "Chorao!", "Banana!",
                                     "Palerma!", "Pamonha!"}));
  const Lines refusal =
      FrameShowing(vp, "Eu sinto muito, mas eu nao vou conversar com voce sobre mulheres.", Which::kFirst);
  EXPECT_EQ(LastRows(refusal, 3),
            (Lines{"", "Agora chega de papo.",
                   "Eu sinto muito, mas eu nao vou conversar com voce sobre mulheres."}));
}

INSTANTIATE_TEST_SUITE_P(BothSentences, RiggedTypingTest,
                         ::testing::Values(Sentence{0, "EU SOU UM FRANGO!"}, Sentence{1, "EU SOU CHORAO!"}));

TEST_F(WomenTest, TheLoveStoryBelieved) {
  SeedWhere([](Generator g) { return TheLoveStory(g, 1); });
  // Two refused keys, then the yes.
  vp.Type("x?s");
  Run();
  const Lines rows =
      FrameShowing(vp, "pessoas e ate hoje voce foi o unico trouxa a acreditar.", Which::kFirst);
  EXPECT_EQ(LastRows(rows, 4),
            (Lines{"Me diga uma coisa. Voce esta acreditando no que eu to", "te contando? ->",
                   "Sim??? Gozado. Eu ja contei essa historia para mais de cem",
                   "pessoas e ate hoje voce foi o unico trouxa a acreditar."}));
  EXPECT_FALSE(FrameShowing(vp, "Bem que meu avo ENIAC dizia...").empty());
  // Every other key beeps at 1900 Hz for 100 ms.
  ASSERT_EQ(vp.tones.size(), 4u);
  EXPECT_EQ(vp.tones[0].hz, 1900);
  EXPECT_EQ(vp.tones[1], (ToneEvent{vp.tones[0].at_ms + 100, 0}));
  // The second refused key was already waiting, so its tone starts the moment the first stops. Two
  // refusals, each a start and a stop, make the four events.
  EXPECT_EQ(vp.tones[2], (ToneEvent{vp.tones[0].at_ms + 100, 1900}));
}

TEST_F(WomenTest, TheLoveStoryDoubtedAndConceded) {
  // A fourth draw, made after the story's three, settles how doubt is met: 0 makes the program
  // concede, 3 makes it demand a confession.
  SeedWhere([](Generator g) { return TheLoveStory(g, 0) && g.Below(7) == 0; });
  vp.Type("n");
  Run();
  EXPECT_TRUE(FrameShowing(vp, "Bem que meu avo ENIAC dizia...").empty());
  // The last frame still holding the question is taken because the concession is printed after it.
  const Lines rows = FrameShowing(vp, "Nao acredita??", Which::kLast);
  EXPECT_EQ(rows.back(), "Ta bom, ta bom. A Zuleide eu inventei. Ela era so uma calculadora.");
}

TEST_F(WomenTest, TheConfessionLoopNeverGivesUp) {
  SeedWhere([](Generator g) { return TheLoveStory(g, 0) && g.Below(7) == 3; });
  vp.Type("N");
  // Near misses, one rule each: a doubled inner space, a full stop, an exclamation mark, a last
  // byte that is not a plain E, and another answer altogether.
  const char* refused[] = {"EU ACREDITO  EM VOCE", "eu acredito em voce.", "EU ACREDITO EM VOCE!",
                           "EU ACREDITO EM VOC\x90", "NAO"};
  vp.Line("   ");  // blank: the prompt again, no message
  for (const char* line : refused) vp.Line(line);
  // Lower case and outer blanks are forgiven. InputLine ends up trimmed and in capitals, while the
  // screen keeps the line as typed.
  vp.Line("  eu acredito em voce ");
  Run();
  EXPECT_EQ(chat.InputLine, "EU ACREDITO EM VOCE");
  const Lines rows = FrameShowing(vp, "Muito bom.", Which::kFirst);
  EXPECT_EQ(LastRows(rows, 5),
            (Lines{"-> NAO", "Ta errado! Digite direitinho: \"EU ACREDITO EM VOCE\".",
                   "Vou insistir ate voce digitar.", "->   eu acredito em voce", "Muito bom."}));
  int errors = 0;
  for (const std::string& row : rows) errors += row == "Vou insistir ate voce digitar.";
  EXPECT_GE(errors, 3);  // the refusals still on screen
}

TEST_F(WomenTest, TheGrumble) {
  SeedWhere([](Generator g) { return TheGrumble(g); });
  Run();
  // The whole frame is compared, not just its last rows, so nothing else may be on screen with the
  // four lines.
  EXPECT_EQ(FrameShowing(vp, "Pelo menos eu nao demoro duas horas para me arrumar: so o tempo do boot.",
                         Which::kFirst),
            (Lines{"Mulher???", "Toda vez que eu falo com uma, ela so quer saber de jogar paciencia.",
                   "Depois elas dizem que computador nao presta.",
                   "Pelo menos eu nao demoro duas horas para me arrumar: so o tempo do boot."}));
  EXPECT_EQ(vp.now_ms, 6500u);
}

}  // namespace
}  // namespace chato::testing
