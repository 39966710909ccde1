#include <gtest/gtest.h>

#include "flow/flow.h"
#include "scene_test.h"

namespace chato::testing {
namespace {

using Lines = std::vector<std::string>;

class OpeningTest : public SceneTest {
 protected:
  // Draws: the remark (below 10), the follow-up (below 3), the reply (below 3).
  void ChooseDraws(std::uint16_t remark, std::uint16_t follow_up, std::uint16_t reply = 0) {
    vp.SetTimesOfDay({TimeOfDayDrawing(10, remark), TimeOfDayDrawing(3, follow_up), TimeOfDayDrawing(3, reply)});
  }
  // The screen just before the remark is cleared away.
  Lines RemarkScreen() {
    for (auto it = vp.frames.rbegin(); it != vp.frames.rend(); ++it)
      if (Row(*it, 1) == "Hoje nao estou afim de trabalhar.") {
        Lines rows;
        for (int r = 4; r <= 9; ++r) rows.push_back(Row(*it, r));
        while (!rows.empty() && rows.back().empty()) rows.pop_back();
        return rows;
      }
    return {};
  }
  void RunToTheMenu() {
    OpeningScene();
    EXPECT_EQ(vp.KeysLeft(), 0u) << ScreenText();
  }
  const std::string kPrompt = "Me diga qual e o seu nome, meu filho ->";
};

TEST_F(OpeningTest, GreetsWithTheChimeInYellowOnBlue) {
  ChooseDraws(2, 1);
  vp.Line("Zeca");
  vp.record_frames = true;
  RunToTheMenu();
  EXPECT_EQ(vp.tones, (std::vector<ToneEvent>{{0, 2000}, {300, 500}, {400, 4000}, {500, 1000}, {700, 0}}));
  EXPECT_EQ(RemarkScreen(), (Lines{kPrompt + "Zeca", "E o nome mais ridiculo que eu ja vi"}));
  EXPECT_EQ(ConsoleScreen().At(1, 2), (Cell{'Z', 14, 1, false}));
  EXPECT_EQ(ConsoleScreen().At(80, 25).bg, 1);
}

TEST_F(OpeningTest, EachRemark) {
  const std::pair<std::uint16_t, Lines> cases[] = {
      {0, {"Zeca?!? Tem certeza?", "Nem cachorro de madame tem um nome desses."}},
      {1, {"Zeca?!? Tem certeza?", "Nem cachorro de madame tem um nome desses."}},
      {9, {"Zeca?!? Tem certeza?", "Nem cachorro de madame tem um nome desses."}},
      {2, {"E o nome mais ridiculo que eu ja vi"}},
      {3, {"Zeca e um nome ridiculo, com certeza."}},
      {4, {"O que?! Zeca??? Que coisa ridicula!"}},
      {5, {"o seu nome e sem duvida, no minimo a coisa mais deprimente do mundo."}},
      {6, {"Zeca?? Putz grila!"}},
      {7, {"Deus, o que leva uma mae a colocar o nome do filho dela de Zeca??"}},
      {8, {"ZECA?????", "Eu sinto muito pelo seu nome ser assim.", "E ridiculo.", "Se eu soubesse nem tinha perguntado."}},
  };
  for (const auto& [remark, lines] : cases) {
    SetUp();
    ChooseDraws(remark, 1);
    vp.Line("Zeca");
    vp.record_frames = true;
    RunToTheMenu();
    Lines want{kPrompt + "Zeca"};
    want.insert(want.end(), lines.begin(), lines.end());
    EXPECT_EQ(RemarkScreen(), want) << "remark " << remark;
  }
}

TEST_F(OpeningTest, TheEchoFollowUp) {
  ChooseDraws(2, 1);
  vp.Line("Zeca");
  RunToTheMenu();
  EXPECT_EQ(NonEmptyTail(), (Lines{"", "Zeca... Zeca... Zeca...", "Isso e nome de xampu ou de remedio?", "",
                                   "E ai, Zeca, vamos bater um papo, que hoje e meu dia de folga."}));
  EXPECT_EQ(CursorRow(), 7);  // the menu follows after one empty row
}

TEST_F(OpeningTest, TheComputerQuestionFollowUp) {
  for (auto [keys, answer] : {std::pair{"xs", "Voce e doido e?"}, std::pair{"?N", "Claro!"}}) {
    SetUp();
    ChooseDraws(2, 2);
    vp.Line("Zeca");
    vp.Type(keys);
    RunToTheMenu();
    EXPECT_EQ(NonEmptyTail(), (Lines{"E ai, Zeca. Voce ja conversou com algum computador antes(S/N)?", answer,
                                     "Computador nao fala!", "",
                                     "E ai, Zeca, vamos bater um papo, que hoje e meu dia de folga."}));
  }
}

TEST_F(OpeningTest, TheParentsFollowUpAsksAgainInPlace) {
  const std::string kTaunt = "Pensando bem, com esse nome eu entendo por que voce so tem um computador.";
  const std::string kQuestion = "Seus pais ainda falam com voce depois de te darem esse nome? (S/N)";
  struct Case {
    std::uint16_t reply;
    std::string keys;
    Lines lines;
  };
  const Case cases[] = {
      {0, "xs?s", {"Coitados. Devem ter a paciencia de um santo.", "Quem perguntou?"}},
      {1, "S1S", {"Entao eles sao bem mais corajosos do que eu.", "Quem perguntou?"}},
      {2, "s\rs", {"Duvido. Devem falar so no Natal, e olhe la.", "Quem perguntou?"}},
      {0, "nzs", {"Eu entendo eles perfeitamente.", "Quem perguntou?"}},
      {1, "nnxn", {"Fizeram muito bem. Eu tambem nao falaria.", "Deseja saber?",
                   "Pois eu tambem nao queria conversar com voce mesmo, ta?"}},
      {2, "Nnqs", {"Ta vendo? Ate quem te deu esse nome desistiu.", "Deseja saber?", "Pois meu nome e o volume CHATO_1"}},
  };
  for (const Case& c : cases) {
    SetUp();
    ChooseDraws(2, 0, c.reply);
    vp.volume_label = Text<12>("CHATO_1");
    vp.Line("Zeca");
    vp.Type(c.keys);
    RunToTheMenu();
    Lines want{kTaunt, kQuestion, c.lines[0], "Ei, Zeca, voce sabe qual e o meu nome?"};
    want.insert(want.end(), c.lines.begin() + 1, c.lines.end());
    want.insert(want.end(), {"", "E ai, Zeca, vamos bater um papo, que hoje e meu dia de folga."});
    EXPECT_EQ(NonEmptyTail(), want) << c.keys;
  }
}

TEST_F(OpeningTest, AnUnlabelledDriveLeavesTheNameEmpty) {
  ChooseDraws(2, 0, 0);
  vp.volume_label.reset();
  vp.Line("Zeca");
  vp.Type("nns");
  RunToTheMenu();
  EXPECT_EQ(Row(6), "Pois meu nome e o volume");
  EXPECT_EQ(ConsoleScreen().At(25, 6).ch, ' ');
  EXPECT_EQ(chat.VolumeInfo.Name, "");
}

TEST_F(OpeningTest, ABlankNameIsAskedAgainInPlace) {
  ChooseDraws(2, 1);
  vp.Line("");
  vp.Line("     ");
  vp.Line("  Zeca  ");
  vp.record_frames = true;
  RunToTheMenu();
  EXPECT_EQ(RemarkScreen(), (Lines{kPrompt + "  Zeca", "E o nome mais ridiculo que eu ja vi"}));
  EXPECT_EQ(chat.UserName, "Zeca");
}

TEST_F(OpeningTest, TheNameIsCutTo18BeforeTrimming) {
  ChooseDraws(3, 1);
  vp.Line("     ABCDEFGHIJKLMNOPQRST");
  RunToTheMenu();
  EXPECT_EQ(chat.UserName, "ABCDEFGHIJKLM");
}

TEST_F(OpeningTest, ExitEndsTheProgramAtOnce) {
  for (const char* name : {"EXIT", "exit", "  ExIt  "}) {
    SetUp();
    vp.Line(name);
    EXPECT_EQ(ExitCodeOf([] { OpeningScene(); }), 0) << name;
    EXPECT_EQ(NonEmptyTail(), Lines{}) << name;
    EXPECT_EQ(ConsoleScreen().At(1, 1), (Cell{' ', 7, 0, false}));
    EXPECT_EQ(ConsoleScreen().TextColour(), 7);
  }
}

TEST_F(OpeningTest, OnlyTheWholeWordExitCounts) {
  for (const char* name : {"EXITO", "EX IT", "exit."}) {
    SetUp();
    ChooseDraws(2, 1);
    vp.Line(name);
    RunToTheMenu();
    EXPECT_EQ(chat.UserName, name);
  }
}

}  // namespace
}  // namespace chato::testing
