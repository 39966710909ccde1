/*
 * Plays the jokes topic with chosen draws and a scripted joke from the player, then checks the
 * text, the sounds and the pauses. A first visit draws one of six joke sets, tells it, asks the
 * player for a joke and reacts to it. SeedWhere looks for a seed whose generator satisfies a
 * predicate, so a predicate must make its draws in the order the scene does: set, laugh, then
 * apology. A line must be queued for every first visit, because the scene waits for the player's
 * joke.
 */
#include <gtest/gtest.h>

#include "scene_test.h"
#include "topics/topics.h"

namespace chato::testing {
namespace {

class JokesTest : public ConversationTest {
 protected:
  int Warbles() const {
    int n = 0;
    // A comparison adds 0 or 1, so this counts the 300 Hz notes, one for each warble.
    for (const ToneEvent& e : vp.tones) n += e.hz == 300;  // the first high note of each
    return n;
  }
};

TEST_F(JokesTest, RepeatVisit) {
  chat.JokesVisited = true;
  TopicJokes();
  EXPECT_EQ(FrameShowing(vp, "Ja contei piadas demais por hoje!"),
            (Lines{"NAAAH!", "Ja contei piadas demais por hoje!"}));
  EXPECT_EQ(vp.now_ms, 3500u);
  EXPECT_EQ(NonEmptyTail(), Lines{});
}

struct JokeSet {
  std::uint16_t set;
  Lines lines;
  int warbles;  // rim shots, and the one after every set
  friend void PrintTo(const JokeSet& c, std::ostream* os) { *os << "set " << c.set; }
};
using JokeSetTest = CasesOf<JokesTest, JokeSet>;

TEST_P(JokeSetTest, EachSetIsToldWholeAndInOrder) {
  const JokeSet& c = GetParam();
  // Only the first draw is fixed. The reaction to the player's joke may be any, which is why the
  // test looks at the first frame with the closing brag, before the prompt appears.
  SeedWhere([&](Generator g) { return g.Below(6) == c.set; });
  vp.Line("uma piada");
  TopicJokes();
  Lines want{"Oba! Piadas! Eu conheco piadas otimas!", "Tem uma que e assim..."};
  want.insert(want.end(), c.lines.begin(), c.lines.end());
  want.insert(want.end(),
              {"", "Eu sei que eu sou muito engracado, mas cuidado", "para nao babar ai no teclado!"});
  EXPECT_EQ(FrameShowing(vp, "para nao babar ai no teclado!", Which::kFirst), want);
  EXPECT_EQ(Warbles(), c.warbles);
}

// The first number is the value of the draw that selects the set. The last includes the warble
// after the set, so 6 stands for five rim shots plus one, and 3 for two plus one.
const JokeSet kJokeSets[] = {
    {0,
     {"O Zeca ligou para o suporte tecnico reclamando do computador.",
      "O tecnico perguntou se ele ja tinha tentado desligar e ligar de novo.",
      "E o Zeca respondeu: Nem precisa, ele desliga sozinho quando me ve!", "Tem charadas tambem.",
      "O que que e um pontinho amarelo em cima da geladeira?", "E um fandangos suicida!",
      "Por que ele quer se matar?", "Porque a vida dele e um saco!", "E o que e um pontinho azul na grama?",
      "E uma formiga de calca jeans!", "O que e um pontinho dourado na grama?", "E uma formiga de aparelho!",
      "O que e um pontinho amarelo no mar?", "Ruffles, a batata da onda!"},
     6},
    {1,
     {"Voce conhece a piada do NANENHEU?", "Nao??? Nem eu!!!", "Voce sabe como e que um atomo se mata?",
      "Pulando da ponte de hidrogenio!", "Voce sabe como e que o eletron atende o telefone?", "\"Proton?\""},
     3},
    {2,
     {"O que que a pequena empresa falou para a grande industria?",
      "Tio, vamos passear no parque industrial?", "O que que o mudo falou para o cego?",
      "Olha para mim enquanto eu estiver falando!", "Como os EUA neutralizaram a base militar da URSS?",
      "Com acido militar!"},
     3},
    {3,
     {"Por que o computador foi parar no hospital?", "Porque pegou um virus de disquete emprestado!",
      "Qual e a comida preferida do computador?", "Batata chips, com bastante byte de bacon!",
      "Sabe o que o toboga falou para o outro toboga?", "Como os anus passam rapido!"},
     3},
    {4,
     {"Por que o papai calango tirou o filho calango da escola?", "Porque ele reptil!",
      "Por que o papai sonho de valsa tirou o filho sonho de valsa do colegio?", "Porque ele bombom!",
      "Por que o Cyborg foi preso?", "Porque ele robo!"},
     3},
    {5,
     {"Por que o elefante nao usa computador?", "Porque morre de medo do mouse!",
      "O que o zero disse para o oito?", "Que cinto bonito, hein!",
      "Por que a plantinha nao foi atendida no hospital?", "Porque la so tinha medico de plantao!",
      "Qual e o cafe mais perigoso do mundo?", "O ex-presso!", "O que e um pontinho preto dentro do aviao?",
      "Uma aeromosca!", "Qual e o contrario de volatil?", "Vem ca, sobrinho!"},
     6},
};

INSTANTIATE_TEST_SUITE_P(AllSix, JokeSetTest, ::testing::ValuesIn(kJokeSets));

TEST_F(JokesTest, TheTimingOfASet) {
  // Set 2: the script's pauses and two rim shots, then 750 ms, the last
  // warble and 500 ms before the bragging.
  SeedWhere([](Generator g) { return g.Below(6) == 2; });
  vp.Line("x");
  TopicJokes();
  // The pauses add up to 23700 ms, so the last warble is due at 24450.
  const std::uint64_t told =
      1000 + 2000 + 1000 + 3000 + 2000 + 1350 + 2000 + 2000 + 2000 + 1350 + 1500 + 3000 + 1500;
  std::uint64_t last_warble = 0;
  // Overwritten on each match, so the time of the last 100 Hz note remains.
  for (const ToneEvent& e : vp.tones)
    if (e.hz == 100) last_warble = e.at_ms;
  EXPECT_EQ(last_warble, told + 750);
}

TEST_F(JokesTest, ThePromptIsAskedAgainInPlace) {
  SeedWhere([](Generator g) { return g.Below(6) == 1; });
  vp.Line("");
  vp.Line("    ");
  vp.Line("  um pato entrou num bar  ");
  TopicJokes();
  // Unlike the team name in the football topic, the joke keeps its outer spaces. On the screen the
  // two leading ones follow the "-> " prompt, and the blank attempts leave no rows.
  EXPECT_EQ(chat.InputLine, "  um pato entrou num bar  ");  // kept as typed
  const Lines rows = FrameShowing(vp, "So isso?", Which::kFirst);
  EXPECT_EQ(LastRows(rows, 4), (Lines{"", "Agora e a sua vez, Zeca. Digita uma piada ai bem legal!",
                                      "->   um pato entrou num bar", "So isso?"}));
}

struct Reaction {
  // A laugh of 0 means that the program laughs and 1 that it sulks. The apology is drawn only
  // after a laugh, so its value is not used in the sulking case.
  std::uint16_t laugh, apology;
  Lines lines;
  friend void PrintTo(const Reaction& c, std::ostream* os) {
    *os << (c.laugh == 0 ? "laughs" : "sulks") << (c.apology == 1 ? ", apologises" : "");
  }
};
using ReactionTest = CasesOf<JokesTest, Reaction>;

TEST_P(ReactionTest, TheReactions) {
  const Reaction& c = GetParam();
  const Lines kBase{"So isso?", "Nao tem graca nenhuma!", "Que piadinha boba!"};
  SeedWhere([&](Generator g) {
    // The set does not matter here, but its draw must still be made; without it the next line
    // would test the set's draw instead of the laugh.
    g.Below(6);
    if (g.Below(2) != c.laugh) return false;
    // Sulking ends the draws that matter, so any seed that got this far will do; after a laugh the
    // third draw has to match as well.
    return c.laugh == 1 || g.Below(2) == c.apology;
  });
  vp.Line("piada");
  TopicJokes();
  const Lines rows = FrameShowing(vp, "Que piadinha boba!");
  Lines want = kBase;
  want.insert(want.end(), c.lines.begin(), c.lines.end());
  // Comparing from the bottom row up proves that nothing follows the reaction, so the case without
  // an apology fails if one is shown.
  EXPECT_EQ(LastRows(rows, want.size()), want);
  EXPECT_EQ(NonEmptyTail(), Lines{});
}

INSTANTIATE_TEST_SUITE_P(
    SulkOrLaugh, ReactionTest,
    ::testing::Values(Reaction{1, 0, {"Chega. Depois dessa eu perdi o humor. Vamos mudar de assunto."}},
                      Reaction{0, 0, {"Vou rir so para nao perder a amizade.", "Ra! Ra! Ra!"}},
                      Reaction{0,
                               1,
                               {"Vou rir so para nao perder a amizade.", "Ra! Ra! Ra!",
                                "Desculpe minha falta de impolgacao, mas a sua piadinha e muito ruim!"}}));

}  // namespace
}  // namespace chato::testing
