/*
 * Plays two closing scenes, the praise quiz and the make-believe DOS prompt, against a virtual
 * platform and checks what they leave behind: screen rows, beeps, programs run and unread keys.
 * Both scenes take their random choices from the time of day, so a test first fixes the clock or
 * the seed, then queues the keys, and then calls the scene, which runs straight through the
 * script. A scene still waiting when the script runs out throws ScriptExhausted, and some tests
 * use that to stop at a chosen point and look at the screen.
 */
#include <gtest/gtest.h>

#include "flow/flow.h"
#include "scene_test.h"

namespace chato::testing {
namespace {

// Starts the quiz below a line of earlier conversation. The layout test expects that line as the
// top row of the first menu, which shows that the quiz writes on below it and clears the screen
// later, before the second menu.
class PraiseQuizTest : public ConversationTest {
 protected:
  void SetUp() override {
    ConversationTest::SetUp();
    WriteLine("Zeca, voce ta ou nao ta gostando da nossa conversa?");
  }
};

// One way of answering the first menu: the keys to queue, which must end in an accepted letter
// from A to L, and the beeps they should cost.
struct PraiseKeys {
  const char* what;
  std::function<void(VirtualPlatform&)> keys;
  std::size_t beeps;
  // gtest finds this overload when it prints a parameter, so a failing case shows its description
  // instead of the raw bytes of the struct.
  friend void PrintTo(const PraiseKeys& c, std::ostream* os) { *os << c.what; }
};
using PraiseQuizKeysTest = CasesOf<PraiseQuizTest, PraiseKeys>;

// The quiz asks two questions, and the case's keys must settle the first exactly. With too few
// accepted letters the final c would be spent on the first menu and the second would run out of
// script; with too many, a key would be left over and KeysLeft would not be 0.
TEST_P(PraiseQuizKeysTest, LettersAreAcceptedAndEverythingElseBeeps) {
  const PraiseKeys& c = GetParam();
  SeedAt(TimeOfDayDrawing(4, 0));
  c.keys(vp);
  vp.Type("c");  // the self-evaluation
  PraiseQuiz();
  EXPECT_EQ(vp.beeps.size(), c.beeps);
  EXPECT_EQ(vp.KeysLeft(), 0u);
  // Typed as a small c, so this also checks that the key is stored in upper case.
  EXPECT_EQ(chat.LastKey, 'C');
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PraiseQuizKeysTest,
    ::testing::Values(PraiseKeys{"lower case", [](VirtualPlatform& v) { v.Type("b"); }, 0},
                      PraiseKeys{"M, a digit, Enter", [](VirtualPlatform& v) { v.Type("M1\rl"); }, 3},
                      PraiseKeys{"up arrow: its zero beeps, its H answers",
                                 [](VirtualPlatform& v) { v.Special(kUp); }, 1},
                      PraiseKeys{"left arrow answers K", [](VirtualPlatform& v) { v.Special(kLeft); }, 1},
                      PraiseKeys{"right and down arrows beep twice each",
                                 [](VirtualPlatform& v) {
                                   // An arrow key arrives as two codes, a zero and a scan code
                                   // that reads as a letter: M for right, P for down. Both letters
                                   // lie past L, so the two arrows cost 2 + 2 = 4 beeps before the
                                   // a answers.
                                   v.Special(kRight);
                                   v.Special(kDown);
                                   v.Type("a");
                                 },
                                 4}));

TEST_F(PraiseQuizTest, TheLayout) {
  // A draw of 3 out of 4 brings in the extra line about amor proprio, so the longest form of the
  // second page is the one laid out here.
  SeedAt(TimeOfDayDrawing(4, 3));
  vp.Type("ab");
  PraiseQuiz();
  // The first menu has been cleared away by the time the quiz returns, so it has to be looked up
  // among the earlier frames; the second is still on the screen.
  const Lines first = FrameShowing(vp, "Muito obrigado. Fico lisonjeado.");
  EXPECT_EQ(first, (Lines{"Zeca, voce ta ou nao ta gostando da nossa conversa?",
                          "Que bom. Entao vamos conversar pelo menos mais meia hora!",
                          "Me diga com sinceridade, Zeca.",
                          "O que voce acha de mim?",
                          "Pode ser sincero. Nao precisa se preocupar. Nao vou me ofender!",
                          "",
                          "Escolha:",
                          "",
                          "A - Super bacana",
                          "B - Genial",
                          "C - Gente finissima",
                          "D - Muito doido",
                          "E - O computador mais legal do mundo",
                          "F - Um cara super humano",
                          "G - Lindo",
                          "H - Fofinho",
                          "I - Cheiroso",
                          "J - Gostoso",
                          "K - Tao bacana que eu nao encontro palavras",
                          "L - Todas as respostas acima somadas",
                          "",
                          "[A,B,C,D,E,F,G,H,I,J,K,L] ?",
                          "",
                          "Muito obrigado. Fico lisonjeado."}));
  EXPECT_EQ(NonEmptyTail(),
            (Lines{"Eu quero saber o que voce pensa de voce mesmo.",
                   "Nao vale se gabar demais, heim!",
                   "",
                   "Escolha:",
                   "",
                   "A - Mane",
                   "B - Paspalho",
                   "C - Pentelho",
                   "D - Prego",
                   "E - Um porre",
                   "F - Um saco",
                   "G - Mala sem alca",
                   "H - Uma pedra no sapato",
                   "I - Ridiculo",
                   "J - Pusilanime",
                   "K - Tao ruim que nao encontro palavroes suficientes",
                   "L - Todas as respostas acima somadas",
                   "",
                   "[A,B,C,D,E,F,G,H,I,J,K,L] ?",
                   "Isso e que e falta de amor proprio!",
                   "Eu acho que voce tem razao.",
                   "Voce e isso tudo e muito mais!",
                   "Sua mae deve ter chorado muito quando viu que voce nao vinha com garantia.",
                   "E ainda tentou te devolver na loja, mas nem la aceitaram."}));
  EXPECT_EQ(vp.beeps.size(), 0u);
}

using PraiseQuizDrawTest = CasesOf<PraiseQuizTest, std::uint16_t>;

// Row 21 directly follows the menu's prompt on row 20. Finding the agreement there proves that the
// line a draw of 3 puts between them was left out.
TEST_P(PraiseQuizDrawTest, TheSelfEvaluationLineIsRare) {
  SeedAt(TimeOfDayDrawing(4, GetParam()));
  vp.Type("ab");
  PraiseQuiz();
  EXPECT_EQ(Row(20), "[A,B,C,D,E,F,G,H,I,J,K,L] ?");
  EXPECT_EQ(Row(21), "Eu acho que voce tem razao.");
}

INSTANTIATE_TEST_SUITE_P(ThreeDrawsInFour, PraiseQuizDrawTest, ::testing::Values(0, 1, 2),
                         DrawName<std::uint16_t>);

// Gives the prompt a fixed directory to show, and has helpers for the steps its tests share. A
// test calls Draws before the scene, and queues IntoThePrompt ahead of the commands.
class FakeShellTest : public ConversationTest {
 protected:
  void SetUp() override {
    ConversationTest::SetUp();
    WriteLine("Zeca, voce ta ou nao ta gostando da nossa conversa?");
    vp.current_directory = "/home/zeca";
  }
  // The prompt's limit (4 to 7), the PREGO/PATO draw after it, then the
  // draw that picks the penance.
  void Draws(std::uint16_t invalid_limit, std::uint16_t prego_pato = 0, std::uint16_t penance = 0) {
    // One seed has to satisfy both draws in the order the scene makes them. The && keeps that
    // order, the limit before PREGO/PATO, and taking the generator by value lets a candidate be
    // tried without disturbing another.
    const TimeOfDay prompt =
        TimeOfDayWhere([=](Generator g) { return g.Below(8) == invalid_limit && g.Below(2) == prego_pato; });
    // The first two clock readings share one time of day; the third seeds the penance, so it can
    // be picked independently of the prompt.
    vp.SetTimesOfDay({prompt, prompt, TimeOfDayDrawing(10, penance)});
  }
  // The s says yes to leaving for DOS, and the k is one more key consumed before the first command
  // line.
  void IntoThePrompt() { vp.Type("sk"); }
  // Uses a word the prompt does not know. To reach the reveal, n has to equal the limit given to
  // Draws, less whatever other invalid commands the test types.
  void Invalid(int n) {
    for (int i = 0; i < n; ++i) vp.Line("ajuda");
  }
  // Leaves out the volume line, which differs between tests: a fixed text without COMSPEC, the
  // program's own output with it. The \xA2 is the accented o as a DOS code page byte, compared
  // raw.
  static Lines Listing(const std::string& dir) {
    return {
        std::string(" Diret\xA2rio de ") + dir,        "",
        ".            <DIR>         01/01/80    0:00", "..           <DIR>         01/01/80    0:00",
        "        2 arquivo(s)              0 bytes",   "                                  0 bytes livres"};
  }
};

// The x is passed over without a trace on the screen; the n is what declines.
TEST_F(FakeShellTest, ANoEndsItHurt) {
  vp.Type("xn");
  FakeShell();
  EXPECT_EQ(
      NonEmptyTail(),
      (Lines{"Zeca, voce ta ou nao ta gostando da nossa conversa?", "Ah e? Voce deseja sair para o DOS?",
             "Mas eu nao vou mais ficar conversando com voce.", "Voce me deixou magoado."}));
  EXPECT_EQ(ConsoleScreen().BackColour(), 1);  // colours unchanged
}

// With a limit of 4, the commands that count are DIRX, DIR., cd .. and exit. The four spellings of
// dir and the empty line use up none of the limit; if one did, the prompt would end before exit
// was typed.
TEST_F(FakeShellTest, TheCommandTable) {
  Draws(4);
  IntoThePrompt();
  vp.Line("dir");
  vp.Line(" Dir ");
  vp.Line("DIR/W");
  vp.Line("DIR C:");
  vp.Line("");
  vp.Line("DIRX");
  vp.Line("DIR.");
  vp.Line("cd ..");
  vp.Line("exit");                             // the fourth invalid command ends the prompt
  EXPECT_THROW(FakeShell(), ScriptExhausted);  // waiting in the penance
  ASSERT_EQ(vp.programs_run.size(), 0u);       // COMSPEC is not set
  const Lines prompt = FrameShowing(vp, "/home/zeca>exit");
  Lines want{"", "/home/zeca>dir", "", " O volume nesta unidade nao tem nome"};
  const Lines listing = Listing("/home/zeca");
  auto add = [&](const Lines& l) { want.insert(want.end(), l.begin(), l.end()); };
  add(listing);
  want.push_back("");
  // The screen has scrolled by now: compare the tail.
  add({"/home/zeca>DIRX", "Comando ou nome-de-arquivo inv\xA0lido", "", "/home/zeca>DIR.",
       "Comando ou nome-de-arquivo inv\xA0lido", "", "/home/zeca>cd ..",
       "Comando ou nome-de-arquivo inv\xA0lido", "", "/home/zeca>exit",
       "Comando ou nome-de-arquivo inv\xA0lido"});
  // The last invalid command's reply is never shown: the reveal clears it away at once.
  want.pop_back();
  // Ten rows reach back from exit to DIRX: three refused commands of three rows (command, reply,
  // blank) and the last command, 3 * 3 + 1.
  EXPECT_EQ(LastRows(prompt, 10), LastRows(want, 10));
  int listings = 0;
  for (const std::string& row : FrameShowing(vp, "/home/zeca>DIR C:", Which::kFirst))
    listings += row == "                                  0 bytes livres";
  EXPECT_GE(listings, 1);
  EXPECT_EQ(chat.Choice, 4);
  EXPECT_EQ(chat.Counter, 0);  // reset for the penance
}

// A single valid command stays below the limit, so the scene is still waiting at its second prompt
// when the script ends and the listing is there to be read.
TEST_F(FakeShellTest, TheListingBytesAndTheInterpreter) {
  Draws(4);
  vp.environment["COMSPEC"] = "/bin/command";
  vp.program = [](std::string_view, std::string_view) {
    return std::string("\r\n O volume na unidade C e ZECA\r\n");
  };
  IntoThePrompt();
  vp.Line("dir");
  EXPECT_THROW(FakeShell(), ScriptExhausted);
  ASSERT_EQ(vp.programs_run.size(), 1u);
  EXPECT_EQ(vp.programs_run[0], (std::pair<std::string, std::string>{"/bin/command", "/C VOL"}));
  Lines want{"", "/home/zeca>dir", "", " O volume na unidade C e ZECA"};
  const Lines listing = Listing("/home/zeca");
  want.insert(want.end(), listing.begin(), listing.end());
  want.insert(want.end(), {"", "/home/zeca>"});
  EXPECT_EQ(NonEmptyTail(), want);
  // Positions are column, then row. The prompt begins on row 2 in colour 7 on 0, and the far
  // corner checked next shows that the black background reaches beyond the text.
  EXPECT_EQ(ConsoleScreen().At(1, 2), (Cell{'/', 7, 0, false}));
  EXPECT_EQ(ConsoleScreen().At(80, 25).bg, 0);
}

// The ajuda first puts something on the screen to clear. After CLS the prompt stands one row lower
// than the row 2 it has on entry.
TEST_F(FakeShellTest, ClsPutsTheNextPromptOnRowThree) {
  Draws(4);
  IntoThePrompt();
  vp.Line("ajuda");
  vp.Line("CLS");
  EXPECT_THROW(FakeShell(), ScriptExhausted);
  EXPECT_EQ(NonEmptyTail(), (Lines{"", "", "/home/zeca>"}));
}

// What is typed as "NAO", and how the screen shows it.
struct Nao {
  const char* typed;
  const char* shown;
  friend void PrintTo(const Nao& c, std::ostream* os) { *os << '"' << c.typed << '"'; }
};
using FakeShellNaoTest = CasesOf<FakeShellTest, Nao>;

// The limit of 5 is used up by five invalid commands, then one praise counts (10 - 1 = 9 left)
// although typed in small letters, one entry is refused with a beep, and a NAO ends the scene with
// nine still owed.
TEST_P(FakeShellNaoTest, TheRevealAndAnEarlyNao) {
  const auto [nao, shown] = GetParam();
  Draws(5);
  IntoThePrompt();
  Invalid(5);
  vp.Line("voce e o melhor computador do mundo");
  vp.Line("sei la");
  vp.Line(nao);
  FakeShell();
  EXPECT_EQ(vp.KeysLeft(), 0u);
  EXPECT_EQ(vp.beeps.size(), 3u) << "two at the reveal, one for the wrong entry";
  EXPECT_EQ(NonEmptyTail(),
            (Lines{"Como eu sou engracado!", "Enganei o trouxa!",
                   "Isso e pra voce ficar esperto e saber quem manda aqui!",
                   "Se voce quiser sair desse papo digite 10 vezes:", "VOCE E O MELHOR COMPUTADOR DO MUNDO",
                   "->voce e o melhor computador do mundo", "[OK] - SO MAIS 9 VEZES.", "->sei la",
                   "Ta errado. Digite: VOCE E O MELHOR COMPUTADOR DO MUNDO", shown}));
  // Back from the prompt's black to the background the conversation had before.
  EXPECT_EQ(ConsoleScreen().BackColour(), 1);
  EXPECT_EQ(vp.tones.front().hz, 100);  // the warble of the reveal
}

INSTANTIATE_TEST_SUITE_P(AnyCaseAnyBlanks, FakeShellNaoTest,
                         ::testing::Values(Nao{"nao", "->nao"}, Nao{"  NaO  ", "->  NaO"}));

// After ten praises: the PREGO/PATO draw, the draw that picks the penance,
// the answer to its question, and what follows.
struct Penance {
  // A prego_pato of 0 expects PREGO!, 1 expects PATO!. The penance value is a draw out of ten that
  // selects which phrase has to be typed.
  std::uint16_t prego_pato, penance;
  const char* answer;
  std::string phrase;
  std::string error;
  Lines lead;
  friend void PrintTo(const Penance& c, std::ostream* os) { *os << c.phrase << " after " << c.answer; }
};
using FakeShellPenanceTest = CasesOf<FakeShellTest, Penance>;

// Runs the whole course: seven invalid commands, ten praises, the answer to the question, then ten
// penance phrases with two interruptions that must not change the count.
TEST_P(FakeShellPenanceTest, TenTimesCountsDownAndLeadsToAPenance) {
  const Penance& c = GetParam();
  Draws(7, c.prego_pato, c.penance);
  IntoThePrompt();
  Invalid(7);
  for (int i = 0; i < 10; ++i) vp.Line("Voce e o melhor computador do mundo");
  vp.Type(c.answer);
  for (int i = 0; i < 10; ++i) {
    if (i == 4) vp.Line("nao");  // not a way out here
    if (i == 6) vp.Line("");     // asked again in place
    vp.Line(c.phrase);
  }
  FakeShell();
  EXPECT_EQ(vp.KeysLeft(), 0u);
  const Lines rows = FrameShowing(vp, "Era so digitar NAO que saia!", Which::kFirst);
  EXPECT_EQ(LastRows(rows, 4), (Lines{"[OK] - SO MAIS 1 VEZ.", "->Voce e o melhor computador do mundo",
                                      c.prego_pato ? "PATO!" : "PREGO!", "Era so digitar NAO que saia!"}));
  const Lines end = NonEmptyTail();
  Lines want;
  // Counts from 1 where the typing loop counts from 0, so the nao queued at 4 shows up before
  // phrase 5, which still reports 10 - 5 = 5 left. The empty entry adds no row, and the tenth
  // phrase gets no [OK] line.
  for (int i = 1; i <= 10; ++i) {
    if (i == 5) want.insert(want.end(), {"->nao", c.error});  // echoed as typed
    want.push_back("->" + c.phrase);
    if (i <= 8) want.push_back("[OK] - SO MAIS " + std::to_string(10 - i) + " VEZES.");
    if (i == 9) want.push_back("[OK] - SO MAIS 1 VEZ.");
  }
  EXPECT_EQ(LastRows(end, want.size()), want);
  const Lines lead = FrameShowing(vp, c.lead.back(), Which::kFirst);
  const auto last = std::find(lead.begin(), lead.end(), c.lead.back());
  // Must stop the test here: the range built below steps one past the found row, which is not
  // valid from end().
  ASSERT_NE(last, lead.end());
  // Takes as many rows as the lead has, ending at its last line, so the whole introduction must
  // stand together without a stray row in between.
  EXPECT_EQ(Lines(last + 1 - static_cast<long>(c.lead.size()), last + 1), c.lead);
  // The bottom row stays free under the prompt.
  EXPECT_EQ(Row(25), "");
}

// The draws mark the edges of both penances: 0 and 5 lead to MANE, 6 and 9 to SUBMISSO. Each is
// answered once with yes and once with no, in small letters for the first and capitals for the
// second.
INSTANTIATE_TEST_SUITE_P(
    BothPenancesBothAnswers, FakeShellPenanceTest,
    ::testing::Values(Penance{0,
                              5,
                              "s",
                              "EU SOU MANE",
                              "Ta errado. Digite: EU SOU MANE",
                              {"Sim???", "Entao eu vou conferir para ver se e verdade.",
                               "Digite agora 10 vezes EU SOU MANE"}},
                      Penance{1,
                              0,
                              "n",
                              "EU SOU MANE",
                              "Ta errado. Digite: EU SOU MANE",
                              {"Nao????", "Pois eu vou te provar que voce e sim.",
                               "Digite agora 10 vezes EU SOU MANE"}},
                      Penance{0,
                              6,
                              "S",
                              "EU NAO SOU SUBMISSO",
                              "Ta errado. Digite: EU NAO SOU SUBMISSO",
                              {"Sim???", "Mas nao pode!", "Isso nao pode ficar assim.",
                               "Vamos la, Zeca, eu vou mudar sua maneira de pensar.",
                               "Voce vai deixar de ser submisso.", "Escreva 10 vezes EU NAO SOU SUBMISSO"}},
                      Penance{1,
                              9,
                              "N",
                              "EU NAO SOU SUBMISSO",
                              "Ta errado. Digite: EU NAO SOU SUBMISSO",
                              {"Nao acredito.", "Ta errado.",
                               "Se voce quer mesmo me convencer de que nao e submisso eu vou",
                               "te dar uma chance.", "Digite 10 vezes EU NAO SOU SUBMISSO"}}));

}  // namespace
}  // namespace chato::testing
