/*
 * Plays the opening scene with queued names, keys and clock values, from the greeting to the line
 * that leads into the menu. Three draws steer it: the remark on the name, one of three exchanges
 * and, in one of these, a reply about the parents. The draws and the typed input have to be in
 * place before RunToTheMenu starts the scene. The final screen shows the exchange; the remark has
 * been cleared by then and is looked up in the recorded frames.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "flow/flow.h"
#include "scene_test.h"

namespace chato::testing {
namespace {

class OpeningTest : public SceneTest {
 protected:
  // The exchanges after the remark.
  enum Exchange : std::uint16_t { kTheThreeQuestions, kTheEcho, kTheQuestionAboutComputers };
  // Draws: the remark (below 10), the exchange (below 3), the reply to the
  // question about the parents (below 3).
  void ChooseDraws(std::uint16_t remark, Exchange exchange, std::uint16_t reply = 0) {
    // The clock values are used up in this order, one per draw. The third matters only to the
    // three questions, hence its default. The enumerators of Exchange serve as the drawn numbers
    // themselves, so their order must not change.
    vp.SetTimesOfDay(
        {TimeOfDayDrawing(10, remark), TimeOfDayDrawing(3, exchange), TimeOfDayDrawing(3, reply)});
  }
  // The screen just before the remark is cleared away.
  Lines RemarkScreen() {
    // The search runs from the newest frame back, so it meets the complete remark before the
    // half-written ones. It needs record_frames on during the scene; with no matching frame the
    // result is empty.
    const auto frame = std::find_if(vp.frames.rbegin(), vp.frames.rend(), [](const Screen& s) {
      return Row(s, 1) == "Hoje nao estou afim de trabalhar.";
    });
    if (frame != vp.frames.rend()) {
      Lines rows;
      // Row 4 holds the name prompt. The longest remark has four lines and ends on row 8, so row 9
      // would reveal a line too many.
      for (int r = 4; r <= 9; ++r) rows.push_back(Row(*frame, r));
      while (!rows.empty() && rows.back().empty()) rows.pop_back();
      return rows;
    }
    return {};
  }
  // A key left over means that the scene skipped a question or accepted an answer too early; the
  // screen text in the message shows where it ended.
  void RunToTheMenu() {
    OpeningScene();
    EXPECT_EQ(vp.KeysLeft(), 0u) << ScreenText();
  }
  const std::string kPrompt = "Me diga qual e o seu nome, meu filho ->";
};

TEST_F(OpeningTest, GreetsWithTheChimeInYellowOnBlue) {
  ChooseDraws(2, kTheEcho);
  vp.Line("Zeca");
  vp.record_frames = true;
  RunToTheMenu();
  // Each tone lasts until the next event: 2000 Hz for 300 ms, 500 and 4000 for 100 each, 1000 for
  // 200, then off.
  EXPECT_EQ(vp.tones, (std::vector<ToneEvent>{{0, 2000}, {300, 500}, {400, 4000}, {500, 1000}, {700, 0}}));
  EXPECT_EQ(RemarkScreen(), (Lines{kPrompt + "Zeca", "E o nome mais ridiculo que eu ja vi"}));
  EXPECT_EQ(ConsoleScreen().At(1, 2), (Cell{'Z', 14, 1, false}));
  // The far corner shows that the blue covers the whole screen and not just the written cells.
  EXPECT_EQ(ConsoleScreen().At(80, 25).bg, 1);
}

struct Remark {
  std::uint16_t draw;
  Lines lines;
  friend void PrintTo(const Remark& c, std::ostream* os) { *os << "remark " << c.draw; }
};
using RemarkTest = CasesOf<OpeningTest, Remark>;

TEST_P(RemarkTest, EachRemark) {
  const auto& [remark, lines] = GetParam();
  ChooseDraws(remark, kTheEcho);
  vp.Line("Zeca");
  vp.record_frames = true;
  RunToTheMenu();
  Lines want{kPrompt + "Zeca"};
  want.insert(want.end(), lines.begin(), lines.end());
  EXPECT_EQ(RemarkScreen(), want);
}

// Draws 0, 1 and 9 share one remark, so the ten draws give eight different ones.
INSTANTIATE_TEST_SUITE_P(
    AllTenDraws, RemarkTest,
    ::testing::Values(Remark{0, {"Zeca?!? Tem certeza?", "Nem cachorro de madame tem um nome desses."}},
                      Remark{1, {"Zeca?!? Tem certeza?", "Nem cachorro de madame tem um nome desses."}},
                      Remark{9, {"Zeca?!? Tem certeza?", "Nem cachorro de madame tem um nome desses."}},
                      Remark{2, {"E o nome mais ridiculo que eu ja vi"}},
                      Remark{3, {"Zeca e um nome ridiculo, com certeza."}},
                      Remark{4, {"O que?! Zeca??? Que coisa ridicula!"}},
                      Remark{5, {"o seu nome e sem duvida, no minimo a coisa mais deprimente do mundo."}},
                      Remark{6, {"Zeca?? Putz grila!"}},
                      Remark{7, {"Deus, o que leva uma mae a colocar o nome do filho dela de Zeca??"}},
                      Remark{8,
                             {"ZECA?????", "Eu sinto muito pelo seu nome ser assim.", "E ridiculo.",
                              "Se eu soubesse nem tinha perguntado."}}));

TEST_F(OpeningTest, TheEcho) {
  ChooseDraws(2, kTheEcho);
  vp.Line("Zeca");
  RunToTheMenu();
  EXPECT_EQ(NonEmptyTail(), (Lines{"", "Zeca... Zeca... Zeca...", "Isso e nome de xampu ou de remedio?", "",
                                   "E ai, Zeca, vamos bater um papo, que hoje e meu dia de folga."}));
  // The five rows above end at row 5, so a cursor on row 7 leaves row 6 empty.
  EXPECT_EQ(CursorRow(), 7);  // the menu follows after one empty row
}

// The keys typed at the question about computers, and the reply.
struct ComputersAnswer {
  const char* keys;
  const char* answer;
  friend void PrintTo(const ComputersAnswer& c, std::ostream* os) { *os << '"' << c.keys << '"'; }
};
using QuestionAboutComputersTest = CasesOf<OpeningTest, ComputersAnswer>;

// Each case starts with a key that is neither S nor N. The question's row must end at its question
// mark, so neither that key nor the accepted one may be echoed.
TEST_P(QuestionAboutComputersTest, TheQuestionAboutComputers) {
  const auto [keys, answer] = GetParam();
  ChooseDraws(2, kTheQuestionAboutComputers);
  vp.Line("Zeca");
  vp.Type(keys);
  RunToTheMenu();
  EXPECT_EQ(NonEmptyTail(), (Lines{"E ai, Zeca. Voce ja conversou com algum computador antes(S/N)?", answer,
                                   "Computador nao fala!", "",
                                   "E ai, Zeca, vamos bater um papo, que hoje e meu dia de folga."}));
}

INSTANTIATE_TEST_SUITE_P(YesOrNo, QuestionAboutComputersTest,
                         ::testing::Values(ComputersAnswer{"xs", "Voce e doido e?"},
                                           ComputersAnswer{"?N", "Claro!"}));

// The reply drawn to the question about the parents, the keys typed at
// the three questions, and the lines that follow the questions.
struct ThreeAnswers {
  std::uint16_t reply;
  std::string keys;
  Lines lines;
  friend void PrintTo(const ThreeAnswers& c, std::ostream* os) {
    *os << "reply " << c.reply << " keys " << c.keys;
  }
};
using TheThreeQuestionsTest = CasesOf<OpeningTest, ThreeAnswers>;

TEST_P(TheThreeQuestionsTest, TheThreeQuestionsAskAgainInPlace) {
  const ThreeAnswers& c = GetParam();
  const std::string kTaunt = "Pensando bem, com esse nome eu entendo por que voce so tem um computador.";
  const std::string kQuestion = "Seus pais ainda falam com voce depois de te darem esse nome? (S/N)";
  ChooseDraws(2, kTheThreeQuestions, c.reply);
  // Only the case that says no twice and then yes gets to see this label.
  vp.volume_label = Text<12>("CHATO_1");
  vp.Line("Zeca");
  vp.Type(c.keys);
  RunToTheMenu();
  Lines want{kTaunt, kQuestion, c.lines[0], "Ei, Zeca, voce sabe qual e o meu nome?"};
  want.insert(want.end(), c.lines.begin() + 1, c.lines.end());
  want.insert(want.end(), {"", "E ai, Zeca, vamos bater um papo, que hoje e meu dia de folga."});
  EXPECT_EQ(NonEmptyTail(), want);
}

// The six cases pair each of the three replies with a yes and a no. In "nnxn" the first n is for
// the parents, the second for the name, x is refused and the last n declines to hear it. A yes to
// the second question ends the exchange, so the third is not asked.
INSTANTIATE_TEST_SUITE_P(
    EveryReplyAndAnswer, TheThreeQuestionsTest,
    ::testing::Values(
        ThreeAnswers{0, "xs?s", {"Coitados. Devem ter a paciencia de um santo.", "Quem perguntou?"}},
        ThreeAnswers{1, "S1S", {"Entao eles sao bem mais corajosos do que eu.", "Quem perguntou?"}},
        ThreeAnswers{2, "s\rs", {"Duvido. Devem falar so no Natal, e olhe la.", "Quem perguntou?"}},
        ThreeAnswers{0, "nzs", {"Eu entendo eles perfeitamente.", "Quem perguntou?"}},
        ThreeAnswers{1,
                     "nnxn",
                     {"Fizeram muito bem. Eu tambem nao falaria.", "Deseja saber?",
                      "Pois eu tambem nao queria conversar com voce mesmo, ta?"}},
        ThreeAnswers{2,
                     "Nnqs",
                     {"Ta vendo? Ate quem te deu esse nome desistiu.", "Deseja saber?",
                      "Pois meu nome e o volume CHATO_1"}}));

TEST_F(OpeningTest, AnUnlabelledDriveLeavesTheNameEmpty) {
  ChooseDraws(2, kTheThreeQuestions, 0);
  vp.volume_label.reset();
  vp.Line("Zeca");
  vp.Type("nns");
  RunToTheMenu();
  EXPECT_EQ(Row(6), "Pois meu nome e o volume");
  // The sentence fills 24 columns, so column 25 is where a label would show. Row() drops blanks at
  // the end, hence the look at the cell itself.
  EXPECT_EQ(ConsoleScreen().At(25, 6).ch, ' ');
  EXPECT_EQ(chat.VolumeInfo.Name, "");
}

TEST_F(OpeningTest, ABlankNameIsAskedAgainInPlace) {
  ChooseDraws(2, kTheEcho);
  vp.Line("");
  vp.Line("     ");
  vp.Line("  Zeca  ");
  vp.record_frames = true;
  RunToTheMenu();
  // The prompt is still on row 4 after two refused names. The screen keeps the leading blanks as
  // typed, while UserName is trimmed on both sides.
  EXPECT_EQ(RemarkScreen(), (Lines{kPrompt + "  Zeca", "E o nome mais ridiculo que eu ja vi"}));
  EXPECT_EQ(chat.UserName, "Zeca");
}

TEST_F(OpeningTest, TheNameIsCutTo18BeforeTrimming) {
  ChooseDraws(3, kTheEcho);
  vp.Line("     ABCDEFGHIJKLMNOPQRST");
  RunToTheMenu();
  // Five blanks and 13 letters make up the 18 characters. Trimming first would have let 18 letters
  // through, up to R.
  EXPECT_EQ(chat.UserName, "ABCDEFGHIJKLM");
}

// The name typed.
using ExitTest = CasesOf<OpeningTest, std::string>;

// No draws are set, since the scene must end before it needs them. The screen is left blank in
// colour 7 on 0, not in the scene's 14 on 1.
TEST_P(ExitTest, ExitEndsTheProgramAtOnce) {
  vp.Line(GetParam());
  EXPECT_EQ(ExitCodeOf([] { OpeningScene(); }), 0);
  EXPECT_EQ(NonEmptyTail(), Lines{});
  EXPECT_EQ(ConsoleScreen().At(1, 1), (Cell{' ', 7, 0, false}));
  EXPECT_EQ(ConsoleScreen().TextColour(), 7);
}

INSTANTIATE_TEST_SUITE_P(AnyCaseAnyBlanks, ExitTest, ::testing::Values("EXIT", "exit", "  ExIt  "));

using NotExitTest = CasesOf<OpeningTest, std::string>;

// Reaching the menu shows that the program went on, and the unchanged name shows that ignoring
// case applies to the comparison only: "exit." stays in small letters.
TEST_P(NotExitTest, OnlyTheWholeWordExitCounts) {
  ChooseDraws(2, kTheEcho);
  vp.Line(GetParam());
  RunToTheMenu();
  EXPECT_EQ(chat.UserName, GetParam());
}

INSTANTIATE_TEST_SUITE_P(LongerOrBroken, NotExitTest, ::testing::Values("EXITO", "EX IT", "exit."));

}  // namespace
}  // namespace chato::testing
