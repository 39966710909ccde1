// Topic 4: jokes. The computer tells a set of its own, with the warble as
// a rim shot, then makes the user tell one and despises it.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "chat/chat_state.h"
#include "chat/sound_effects.h"
#include "console/console.h"
#include "console/procedures.h"
#include "topics/topics.h"

namespace chato {
namespace {

// One row of a joke set: what is written, the pause after it and, for a
// punch line, the warble as a rim shot and the pause after that.
struct JokeLine {
  // The views point at string literals, which live as long as the program, so the constexpr tables
  // can hold them without owning anything.
  std::string_view text;
  std::string_view after_name = {};  // when set, the user's name goes between text and this
  bool line_end = true;
  // Milliseconds of waiting after the text; on a punch line this wait comes before the warble.
  std::uint16_t pause = 0;
  std::uint16_t pause_after_warble = 0;  // 0: not a punch line, no warble

  // An empty after_name means no name at all, so a line that should end with the user's name needs
  // at least one character, such as a full stop, after it.
  constexpr bool WithName() const { return !after_name.empty(); }
  constexpr bool RimShot() const { return pause_after_warble != 0; }
};

constexpr JokeLine Line(std::string_view text, std::uint16_t pause) { return {.text = text, .pause = pause}; }
// With after set to 0 the result would be an ordinary line, as RimShot tests that very value.
constexpr JokeLine Punch(std::string_view text, std::uint16_t pause, std::uint16_t after) {
  return {.text = text, .pause = pause, .pause_after_warble = after};
}

// The last entry is a plain Line although it is a punch line: TopicJokes plays the closing warble
// itself once the set is told. A Punch there would sound the warble twice. The other sets end the
// same way.
constexpr std::array kJokeSet0{
    JokeLine{
        .text = "O ", .after_name = " ligou para o suporte tecnico reclamando do computador.", .pause = 3500},
    Line("O tecnico perguntou se ele ja tinha tentado desligar e ligar de novo.", 3500),
    JokeLine{.text = "E o ",
             .after_name = " respondeu: Nem precisa, ele desliga sozinho quando me ve!",
             .pause = 3500,
             .pause_after_warble = 1000},
    Line("Tem charadas tambem.", 2500),
    Line("O que que e um pontinho amarelo em cima da geladeira?", 3500),
    Punch("E um fandangos suicida!", 2500, 500),
    Line("Por que ele quer se matar?", 3000),
    Punch("Porque a vida dele e um saco!", 2000, 500),
    Line("E o que e um pontinho azul na grama?", 3000),
    Punch("E uma formiga de calca jeans!", 1500, 500),
    Line("O que e um pontinho dourado na grama?", 2500),
    Punch("E uma formiga de aparelho!", 1500, 500),
    Line("O que e um pontinho amarelo no mar?", 2500),
    Line("Ruffles, a batata da onda!", 1500),
};

constexpr std::array kJokeSet1{
    Line("Voce conhece a piada do NANENHEU?", 2500),
    JokeLine{.text = "Nao??? ", .line_end = false, .pause = 1500},
    Punch("Nem eu!!!", 2000, 1500),
    Line("Voce sabe como e que um atomo se mata?", 3000),
    Punch("Pulando da ponte de hidrogenio!", 1500, 1500),
    Line("Voce sabe como e que o eletron atende o telefone?", 3000),
    Line("\"Proton?\"", 1000),
};

constexpr std::array kJokeSet2{
    Line("O que que a pequena empresa falou para a grande industria?", 3000),
    Punch("Tio, vamos passear no parque industrial?", 2000, 2000),
    Line("O que que o mudo falou para o cego?", 2000),
    Punch("Olha para mim enquanto eu estiver falando!", 2000, 1500),
    Line("Como os EUA neutralizaram a base militar da URSS?", 3000),
    Line("Com acido militar!", 1500),
};

constexpr std::array kJokeSet3{
    Line("Por que o computador foi parar no hospital?", 3000),
    Punch("Porque pegou um virus de disquete emprestado!", 2000, 2000),
    Line("Qual e a comida preferida do computador?", 2500),
    Punch("Batata chips, com bastante byte de bacon!", 1500, 1500),
    Line("Sabe o que o toboga falou para o outro toboga?", 2000),
    Line("Como os anus passam rapido!", 1500),
};

constexpr std::array kJokeSet4{
    Line("Por que o papai calango tirou o filho calango da escola?", 3000),
    Punch("Porque ele reptil!", 2000, 2000),
    Line("Por que o papai sonho de valsa tirou o filho sonho de valsa do colegio?", 3000),
    Punch("Porque ele bombom!", 2000, 1500),
    Line("Por que o Cyborg foi preso?", 2000),
    Line("Porque ele robo!", 2000),
};

constexpr std::array kJokeSet5{
    Line("Por que o elefante nao usa computador?", 3000),
    Punch("Porque morre de medo do mouse!", 1500, 2500),
    Line("O que o zero disse para o oito?", 2500),
    Punch("Que cinto bonito, hein!", 1500, 1500),
    Line("Por que a plantinha nao foi atendida no hospital?", 4000),
    Punch("Porque la so tinha medico de plantao!", 2500, 1500),
    Line("Qual e o cafe mais perigoso do mundo?", 3500),
    Punch("O ex-presso!", 1500, 1500),
    Line("O que e um pontinho preto dentro do aviao?", 2000),
    Punch("Uma aeromosca!", 1500, 1500),
    Line("Qual e o contrario de volatil?", 2500),
    Line("Vem ca, sobrinho!", 1500),
};

// Spans let sets of different lengths share one table. The number of sets is also written as the
// argument of DrawNext in TopicJokes, so the two must change together.
constexpr std::array<std::span<const JokeLine>, 6> kJokeSets{kJokeSet0, kJokeSet1, kJokeSet2,
                                                             kJokeSet3, kJokeSet4, kJokeSet5};

// Writes one entry in fixed order: text, optional name and its tail, line end, pause, then warble
// and second pause for a punch line. For example, Punch with 2500 and 500 waits 2.5 seconds, plays
// the warble, and waits another half second.
void Tell(const JokeLine& line) {
  WriteText(line.text);
  if (line.WithName()) {
    WriteText(chat.UserName);
    WriteText(line.after_name);
  }
  if (line.line_end) WriteLine();
  Pause(line.pause);
  if (line.RimShot()) {
    PlayWarble();
    Pause(line.pause_after_warble);
  }
}

}  // namespace

void TopicJokes() {
  if (chat.JokesVisited) {
    Say("NAAAH!", 1500);
    Say("Ja contei piadas demais por hoje!", 2000);
    ClearScreen();
    return;
  }
  // Set before the telling starts, so the next visit gets the refusal until the restart in the
  // computers topic clears the flag.
  chat.JokesVisited = true;
  SayPart("Oba! Piadas!", 1000);
  Say(" Eu conheco piadas otimas!", 2000);
  Say("Tem uma que e assim...", 1000);

  // The draw, 0 to 5, is used directly as the index into kJokeSets; a larger argument here could
  // index past the table.
  chat.Choice = static_cast<std::int16_t>(DrawNext(6));
  for (const JokeLine& line : kJokeSets[static_cast<std::size_t>(chat.Choice)]) Tell(line);
  Pause(750);
  // The rim shot for the set's last joke, which carries none of its own.
  PlayWarble();
  Pause(500);

  WriteLine();
  WriteLine("Eu sei que eu sou muito engracado, mas cuidado");
  Say("para nao babar ai no teclado!", 3000);
  WriteLine();
  WriteText("Agora e a sua vez, ");
  WriteText(chat.UserName);
  WriteLine(". Digita uma piada ai bem legal!");
  WriteLine();
  // AsTyped leaves the joke as entered, since nothing here compares it with anything; the verdict
  // below is the same whatever was written.
  TypedAnswerInPlace(AnswerRow::AboveCursor(), "-> ", chat.InputLine, AnswerForm::AsTyped);

  Say("So isso?", 1000);
  Say("Nao tem graca nenhuma!", 1500);
  Say("Que piadinha boba!", 1500);
  chat.Choice = static_cast<std::int16_t>(DrawNext(2));
  // Saved in a local because chat.Choice is drawn again inside the branch.
  const bool laughed = chat.Choice == 0;
  if (laughed) {
    Say("Vou rir so para nao perder a amizade.", 2000);
    Say("Ra! Ra! Ra!", 2000);
    chat.Choice = static_cast<std::int16_t>(DrawNext(2));
    // The apology follows only a draw of 1 after the pity laugh; with 0 the laugh stands alone.
    if (chat.Choice == 1) Say("Desculpe minha falta de impolgacao, mas a sua piadinha e muito ruim!", 3000);
  } else {
    // Not even a pity laugh: the computer sulks instead.
    WriteLine("Chega. Depois dessa eu perdi o humor. Vamos mudar de assunto.");
  }
  // Shared by both outcomes, and long enough for the sulking line, which has no pause of its own,
  // to be read before the screen is cleared.
  Pause(3500);
  ClearScreen();
}

}  // namespace chato
