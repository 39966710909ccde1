/*
 * Drives the football topic through its branches by scripting lines and keys and fixing the
 * scene's draw through the clock, then checks the recorded frames and tones. A name of the club
 * leads to a draw below 2, celebration or mockery. Another team leads through outrage, fanfare, a
 * reasons menu and an offer of conversion, where a draw below 4 picks the ending for a refusal as
 * well as for an acceptance. Keys must be queued in the order the scene reads them, with
 * ClosingKeys last, because Run plays the scene and demands that none is left over.
 */
#include <gtest/gtest.h>

#include "scene_test.h"
#include "topics/topics.h"

namespace chato::testing {
namespace {

class FootballTest : public ConversationTest {
 protected:
  // The scene's single draw below n gives `value`.
  void Draw(std::uint16_t n, std::uint16_t value) { vp.SetTimeOfDay(TimeOfDayDrawing(n, value)); }
  // Plays the scene and checks what holds at the end of every path. Call it once the draw and all
  // keys are set; a key too many shows up as KeysLeft, and the screen text is printed to tell
  // where the scene stopped.
  void Run() {
    TopicFootball();
    EXPECT_EQ(vp.KeysLeft(), 0u) << ScreenText();
    EXPECT_EQ(NonEmptyTail(), Lines{});  // every path ends on a cleared screen
    EXPECT_EQ(ConsoleScreen().TextColour(), 14);
    EXPECT_EQ(ConsoleScreen().BackColour(), 1);
    if (!vp.tones.empty()) {
      EXPECT_EQ(vp.tones.back().hz, 0) << "the tone is left on";
    }
  }
  void ClosingKeys() { vp.Type("x"); }  // "O que que voce acha?"
  // The rows that end a first visit, whichever branch was taken. The two blank ones belong to it,
  // so a test can append the whole list to the lines of its own branch.
  const Lines kClosing{"",
                       "",
                       "Nao quero mais falar sobre futebol.",
                       "O que que voce acha?",
                       "Nao me interessa o que voce acha.",
                       "Eu to afim de conversar sobre outra coisa!"};
  // Builds the tones expected of a fanfare whose first note sounds at t. The notes follow each
  // other without a silence, so there is one event per note and a single 0 Hz at the end, 3400 ms
  // after t.
  static std::vector<ToneEvent> Fanfare(std::uint64_t t) {
    std::vector<ToneEvent> f;
    for (auto [hz, len] : {std::pair{595, 800},
                           {890, 400},
                           {595, 200},
                           {560, 400},
                           {670, 200},
                           {795, 200},
                           {945, 200},
                           {890, 1000}}) {
      f.push_back({t, static_cast<std::uint16_t>(hz)});
      t += static_cast<std::uint64_t>(len);
    }
    f.push_back({t, 0});
    return f;
  }
};

TEST_F(FootballTest, RepeatVisit) {
  chat.FootballVisited = true;
  Run();
  EXPECT_EQ(FrameShowing(vp, "Vamos falar sobre outra coisa!"),
            (Lines{"Futebol de novo?", "Vamos falar sobre outra coisa!"}));
  EXPECT_EQ(vp.now_ms, 3600u);
  EXPECT_TRUE(vp.tones.empty());
}

TEST_F(FootballTest, TheCelebrationBanner) {
  Draw(2, 0);
  // The spaces around the answer are dropped before the name is compared and stored, which is why
  // TeamName is expected without them.
  vp.Line("   Fluminense  ");
  vp.Type("k");  // "Aperte alguma tecla"
  ClosingKeys();
  Run();
  EXPECT_TRUE(chat.FootballVisited);
  EXPECT_EQ(chat.TeamName, "Fluminense");
  const Screen* s = ScreenShowing(vp, "Aperte alguma tecla");
  ASSERT_NE(s, nullptr);
  // The last frame with the banner is the one of the beeps: find "VIVA O".
  const Screen* banner = nullptr;
  // Searching from the newest frame backwards finds the banner in its finished state.
  // RowContaining gives 0 when the text is absent, and the pointer stays null if no frame has it.
  for (auto it = vp.frames.rbegin(); it != vp.frames.rend() && !banner; ++it)
    if (RowContaining(*it, "VIVA O") != 0) banner = &*it;
  ASSERT_NE(banner, nullptr);
  const int viva = RowContaining(*banner, "VIVA O");
  // "VIVA O" stands in the second of the banner's nine rows, so the top is one row higher.
  const int top = viva - 1;
  EXPECT_EQ(Row(*banner, top - 2), "Aperte alguma tecla");
  EXPECT_EQ(Row(*banner, top - 1), "");  // the line end before the banner
  // find counts from 0, so 36 means screen column 37.
  EXPECT_EQ(Row(*banner, viva).find("VIVA O"), 36u);
  // For each banner row, the screen columns that hold a solid block (0xDB). The other columns must
  // be spaces, except in the second row, which carries the text and is checked for colour only.
  const std::vector<std::vector<int>> blocks{{},
                                             {},
                                             {},
                                             {31, 32, 33, 34, 35, 37, 42, 47, 50},
                                             {31, 37, 42, 47, 50},
                                             {31, 32, 33, 34, 37, 42, 47, 50},
                                             {31, 37, 42, 47},
                                             {31, 37, 38, 39, 40, 42, 43, 44, 45, 46, 47, 50},
                                             {}};
  for (int b = 0; b < 9; ++b) {
    for (int c = 1; c <= 80; ++c) {
      const Cell& cell = banner->At(c, top + b);
      ASSERT_EQ(cell.bg, 2) << "banner row " << b + 1 << " column " << c;
      ASSERT_EQ(cell.fg, 15);
      const bool block = std::find(blocks[b].begin(), blocks[b].end(), c) != blocks[b].end();
      if (b != 1) {
        ASSERT_EQ(cell.ch, block ? 0xDB : ' ') << "banner row " << b + 1 << " column " << c;
      }
    }
  }
  // Seven line ends in yellow on blue below it.
  EXPECT_LE(top + 9 + 7, 26);
  EXPECT_EQ(banner->At(1, top + 9).bg, 1);
  // The fanfare, then three short beeps and a long one.
  const std::uint64_t start = vp.tones.front().at_ms;
  // The expected tones are built in the order they sound. The fanfare is anchored to the first
  // recorded tone and the beeps to the first 1590 Hz one, so the pause between the two is not
  // pinned down here.
  std::vector<ToneEvent> want = Fanfare(start);
  std::uint64_t t = 0;
  for (const ToneEvent& e : vp.tones)
    if (e.hz == 1590) {
      t = e.at_ms;
      break;
    }
  // A short beep sounds for 180 ms and the next starts 10 ms after it stops, hence steps of 190.
  // The long 1260 Hz beep therefore starts 570 ms after the first short one.
  for (int i = 0; i < 3; ++i) {
    want.push_back({t, 1590});
    want.push_back({t + 180, 0});
    t += 190;
  }
  want.push_back({t, 1260});
  want.push_back({t + 1800, 0});
  EXPECT_EQ(vp.tones, want);
  EXPECT_EQ(LastRows(FrameShowing(vp, "Eu to afim de conversar sobre outra coisa!"), 7),
            (Lines{"Desculpe, eu me empolguei.", "", "", "Nao quero mais falar sobre futebol.",
                   "O que que voce acha?", "Nao me interessa o que voce acha.",
                   "Eu to afim de conversar sobre outra coisa!"}));
}

using MockedSupporterTest = CasesOf<FootballTest, std::string>;

// Short names and any mix of case count as the club, while the screen keeps the answer as it was
// typed. Draw 1 of 2 gives the mockery, which makes no sound.
TEST_P(MockedSupporterTest, TheMockedSupporter) {
  const std::string& club = GetParam();
  Draw(2, 1);
  vp.Line(club);
  ClosingKeys();
  Run();
  EXPECT_EQ(FrameShowing(vp, "Eu to afim de conversar sobre outra coisa!"),
            (Lines{"Beleza! que time e teu?", club, "O QUE ?!!", "VOCE TORCE PARA O FLUMINENSE ???",
                   "UM MANE QUE NEM VOCE ???", "Que vergonha para a torcida tricolor.",
                   "Um cara com o nome de Zeca torcer para o FLU.", "Isto e decepicionante.", "", "",
                   "Nao quero mais falar sobre futebol.", "O que que voce acha?",
                   "Nao me interessa o que voce acha.", "Eu to afim de conversar sobre outra coisa!"}));
  EXPECT_TRUE(vp.tones.empty());
}

INSTANTIATE_TEST_SUITE_P(EveryNameOfTheClub, MockedSupporterTest,
                         ::testing::Values("FLU", "fluzao", "Nense", "fluminense"));

TEST_F(FootballTest, ABlankAnswerIsAskedAgainInPlace) {
  Draw(2, 1);
  vp.Line("     ");
  vp.Line("");
  vp.Line("flu");
  ClosingKeys();
  Run();
  const Lines rows = FrameShowing(vp, "O QUE ?!!");
  // The accepted answer sits directly under the question: neither the line of spaces nor the empty
  // one leaves a row behind.
  EXPECT_EQ(Lines(rows.begin(), rows.begin() + 3), (Lines{"Beleza! que time e teu?", "flu", "O QUE ?!!"}));
}

// Up to the reasons menu, for a team that is not the club.
class RivalTest : public FootballTest {
 protected:
  // Queues the team and the answer to the reasons menu, and stops short of the conversion
  // question. The caller adds the reply to that next, so this has to come before the other keys.
  void AnswerRival(const char* team) {
    vp.Line(team);
    vp.Type("x5");  // a letter is ignored, a digit answers
  }
};

TEST_F(RivalTest, OutrageChantsFanfareAndTheReasons) {
  Draw(4, 2);
  AnswerRival("Botafogo de Futebol e Regatas");
  vp.Type("n");
  ClosingKeys();
  Run();
  EXPECT_EQ(chat.TeamName, "Botafogo de Futebo");  // 18 characters, case kept
  const Lines outrage = FrameShowing(vp, "O TIME MAIS FOFINHO E MAIS CHEIROSO ???");
  // The row shows the whole answer although the stored name is cut. The backslash in "?\?!" keeps
  // the compiler from reading a trigraph; the string itself holds two question marks and an
  // exclamation mark.
  EXPECT_EQ(
      LastRows(outrage, 12),
      (Lines{"Botafogo de Futebol e Regatas", "O QUE???",
             "Como ousa nao torcer para o FLUMINENSE, o MELHOR time do mundo ????", "O CAMPEAO CARIOCA !!!",
             "O FUTURO BICAMPEAO BRASILEIRO ?!??", "A QUINTA TORCIDA DO BRASIL !?!",
             "O OCTABIDECACAMPEAO CARIOCA ?\?!", "A TORCIDA QUE MAIS CRESCEU NOS ULTIMOS DEZ ANOS !??",
             "O TIME MAIS BATALHADOR ?!!", "O TIME COM MAIOR NUMERO DE TITULOS CARIOCAS !!!",
             "O TIME MAIS FOFINHO E MAIS CHEIROSO ???",
             "Torcer para esse time ai e pior do que pegar virus de disquete!"}));
  // The question takes 64 characters before the name, so the 18 of the cut name cross column 80:
  // 16 fit on the first row, and "bo?" goes to the next.
  EXPECT_EQ(FrameShowing(vp, "O pior cego e aquele que nao quer ver."),
            (Lines{"",
                   "Me diz uma coisa, meu chegado. O que levou voce a torcer para o Botafogo de Fute",
                   "bo?",
                   "",
                   "0 - Fraqueza emocional;",
                   "1 - Falta de auto critica;",
                   "2 - Falta de bom senso;",
                   "3 - Burrice;",
                   "4 - Insanidade",
                   "5 - Burrice com Insanidade",
                   "6 - Todas as respostas acima",
                   "",
                   "[0,1,2,3,4,5,6]?",
                   "Como eu imaginava.",
                   "Voce duvida que eu te converta para a torcida do FLUMINENSE?",
                   "O pior cego e aquele que nao quer ver.",
                   "",
                   "",
                   "Nao quero mais falar sobre futebol.",
                   "O que que voce acha?",
                   "Nao me interessa o que voce acha.",
                   "Eu to afim de conversar sobre outra coisa!"}));
  // 3000 Hz under "O QUE???", then the fanfare after the chants.
  ASSERT_GE(vp.tones.size(), 2u);
  EXPECT_EQ(vp.tones[0].hz, 3000);
  EXPECT_EQ(vp.tones[1], (ToneEvent{vp.tones[0].at_ms + 2000, 0}));
  const std::vector<ToneEvent> fanfare(vp.tones.begin() + 2, vp.tones.end());
  // The fanfare starts 12000 ms after the warning tone does: 2000 of tone, 2000 of pause and 8000
  // of chants. Comparing all remaining tones also proves that nothing sounds after it on this
  // path.
  EXPECT_EQ(fanfare, Fanfare(vp.tones[0].at_ms + 2000 + 2000 + 8000));
}

// The keys that answer "carioca ou paulista ou nenhum", and the team they make.
struct Tricolor {
  // May start with a key the question ignores: in "xp" the x is passed over and p answers.
  // Capitals work too.
  const char* keys;
  const char* team;
  friend void PrintTo(const Tricolor& c, std::ostream* os) { *os << c.team; }
};
using TricolorTest = CasesOf<RivalTest, Tricolor>;

TEST_P(TricolorTest, TricolorAsksWhichOne) {
  const Tricolor& c = GetParam();
  Draw(4, 2);
  vp.Line(" triCOLOR ");
  vp.Type(c.keys);
  // The 0 answers the reasons menu and the n turns down the conversion.
  vp.Type("0n");
  ClosingKeys();
  Run();
  // The stored name is a fixed text for the chosen letter, not what the player typed.
  EXPECT_EQ(chat.TeamName, c.team);
  const Lines rows = FrameShowing(vp, "O QUE???");
  EXPECT_EQ(Lines(rows.begin() + 1, rows.begin() + 4),
            (Lines{" triCOLOR", "Mas tricolor carioca ou paulista ou nenhum dos dois (C/P/N)?", "O QUE???"}));
  EXPECT_EQ(FrameShowing(vp, "[0,1,2,3,4,5,6]?").at(1),
            std::string("Me diz uma coisa, meu chegado. O que levou voce a torcer para o ") + c.team + "?");
}

INSTANTIATE_TEST_SUITE_P(PaulistaOrNeither, TricolorTest,
                         ::testing::Values(Tricolor{"xp", "sao paulo"}, Tricolor{"N", "sei la qual"}));

TEST_F(RivalTest, TricolorCariocaIsTheClub) {
  // Answering c turns the team into the club, so the scene takes the club's branch with its draw
  // below 2. No keys for the reasons menu are queued, since they would be left over.
  Draw(2, 1);
  vp.Line("Tricolor");
  vp.Type("c");
  ClosingKeys();
  Run();
  EXPECT_EQ(chat.TeamName, "FLUMINENSE");
  EXPECT_FALSE(FrameShowing(vp, "UM MANE QUE NEM VOCE ???").empty());
}

struct Refusal {
  std::uint16_t draw;
  // Only the rows between the conversion question and the closing ones, which are the same for
  // every draw and are added by the test. Draws 2 and 3 share one answer.
  Lines lines;
  friend void PrintTo(const Refusal& c, std::ostream* os) { *os << "draw " << c.draw; }
};
using RefusalTest = CasesOf<RivalTest, Refusal>;

TEST_P(RefusalTest, TheRefusals) {
  const auto& [draw, lines] = GetParam();
  Draw(4, draw);
  AnswerRival("Vasco");
  vp.Type("n");
  ClosingKeys();
  Run();
  const Lines rows = FrameShowing(vp, "Eu to afim de conversar sobre outra coisa!");
  Lines want{"Voce duvida que eu te converta para a torcida do FLUMINENSE?"};
  want.insert(want.end(), lines.begin(), lines.end());
  want.insert(want.end(), kClosing.begin(), kClosing.end());
  EXPECT_EQ(LastRows(rows, want.size()), want);
}

INSTANTIATE_TEST_SUITE_P(
    FourDraws, RefusalTest,
    ::testing::Values(Refusal{0, {"Tudo bem, pode continuar sofrendo com esse timinho ai."}},
                      Refusal{1, {"Ta com medo de que?", "Deixa de ser ze, Zeca"}},
                      Refusal{2, {"O pior cego e aquele que nao quer ver."}},
                      Refusal{3, {"O pior cego e aquele que nao quer ver."}}));

// Draw 3 after a yes. The blank answer leaves no row, "fluzao" is refused and brings the hypnosis
// text again, and " nense " is accepted in spite of its spaces. InputLine then holds the full name
// in capitals, not the typed form.
TEST_F(RivalTest, TheConversionLoopNeverGivesUp) {
  Draw(4, 3);
  AnswerRival("Vasco");
  vp.Type("s");
  vp.Line("   ");     // blank: asked again in place
  vp.Line("fluzao");  // good enough at the club question, not here
  vp.Line(" nense ");
  ClosingKeys();
  Run();
  EXPECT_EQ(chat.InputLine, "FLUMINENSE");
  const Lines rows = FrameShowing(vp, "Eu to afim de conversar sobre outra coisa!");
  const Lines want{"Voce duvida que eu te converta para a torcida do FLUMINENSE?",
                   "Entao agora voce esta hipnotizado. Voce agora torce para o FLUMINENSE.",
                   "Voce nao torce mais para o Vasco!", "Para que time voce torce mesmo???", "fluzao",
                   "O QUE???", "Nao deu certo. Vou tentar de novo ate que voce digite 'FLUMINENSE'!",
                   "Entao agora voce esta hipnotizado. Voce agora torce para o FLUMINENSE.",
                   "Voce nao torce mais para o Vasco!", "Para que time voce torce mesmo???", " nense",
                   // exactly 80 characters: the wrap leaves the next piece on a row of its own
                   "Mas voce e mane mesmo, heim? Como e que voce deixa um computador mandar em voce?",
                   "O cara tem que ser muito ze, viu!", "Escuta, Zeca. Voce e meio trouxa, heim!?"};
  // The closing rows stand below the wanted ones, so both are taken from the bottom of the screen
  // and the closing ones are then cut off by the resize.
  Lines got = LastRows(rows, want.size() + kClosing.size());
  got.resize(want.size());
  EXPECT_EQ(got, want);
  // 1500 Hz for the second "O QUE???".
  bool warned = false;
  for (std::size_t i = 0; i + 1 < vp.tones.size(); ++i)
    if (vp.tones[i].hz == 1500 && vp.tones[i + 1] == ToneEvent{vp.tones[i].at_ms + 1000, 0}) warned = true;
  EXPECT_TRUE(warned);
}

using FanfareReactionTest = CasesOf<RivalTest, std::uint16_t>;

TEST_P(FanfareReactionTest, TheFanfareReaction) {
  Draw(4, GetParam());
  AnswerRival("Vasco");
  vp.Type("S");
  vp.Line("FLU");
  vp.Type("q");  // "Aperte alguma tecla"
  ClosingKeys();
  Run();
  EXPECT_FALSE(
      FrameShowing(vp, "Beleza. Aperte alguma tecla para nos ouvirmos de novo a musica do FLUMINENSE.")
          .empty());
  // Two fanfares: after the chants and after the key.
  int fanfares = 0;
  // 945 Hz occurs once in a fanfare, so counting that note counts the fanfares.
  for (const ToneEvent& e : vp.tones) fanfares += e.hz == 945;
  EXPECT_EQ(fanfares, 2);
}

INSTANTIATE_TEST_SUITE_P(TwoDrawsInFour, FanfareReactionTest, ::testing::Values(0, 1),
                         DrawName<std::uint16_t>);

TEST_F(RivalTest, TheRetypingCheckTypesTheClubWhateverTheKeys) {
  Draw(4, 2);
  AnswerRival("Vasco");
  vp.Type("s");
  vp.Line("fluminense");
  // The club's name has ten letters and each key code read types the next one, whatever it is.
  // Eight letters here and the two codes of the arrow key make exactly ten, which leaves the
  // closing key for its own question.
  vp.Type("abcdefgh");
  vp.Special(kUp);  // two codes: two letters
  ClosingKeys();
  Run();
  EXPECT_EQ(FrameShowing(vp, "por livre e espontanea vontade!"),
            (Lines{"Eu sabia que voce era uma pessoa sensata!",
                   "Nunca imaginei que fosse tao facil convencer alguem assim.",
                   "Digite 'FLUMINENSE' de novo, para eu ter certeza que voce nao esta",
                   "mentindo que torce para o fluminense.", "FLUMINENSE", "Snif!", "Snif!", "Snif!",
                   "Que lindo! Minha CPU e toda emocao!",
                   "Como e bom saber que voce agora torce pro FLUMINENSE", "por livre e espontanea vontade!",
                   "", "", "Nao quero mais falar sobre futebol.", "O que que voce acha?",
                   "Nao me interessa o que voce acha.", "Eu to afim de conversar sobre outra coisa!"}));
}

}  // namespace
}  // namespace chato::testing
