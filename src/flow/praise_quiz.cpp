// The closing after a yes: two quizzes, one flattering the computer and
// one belittling the user. The answers change nothing.
#include <array>
#include <string_view>

#include "chat/chat_state.h"
#include "console/console.h"
#include "console/procedures.h"
#include "flow/flow.h"

namespace chato {
namespace {

constexpr std::array<std::string_view, 12> kPraise{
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
};

constexpr std::array<std::string_view, 12> kSelfEvaluation{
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
};

// Every refused key rings the bell; an arrow's zero rings it too, and its
// second code is judged like any key.
void LetterQuestion() { chat.LastKey = KeyQuestion(LetterKeysAL, RingTheBell); }

void Choose(const std::array<std::string_view, 12>& options) {
  WriteLine();
  WriteLine("Escolha:");
  WriteLine();
  for (std::string_view option : options) WriteLine(option);
  WriteLine();
  WriteLine("[A,B,C,D,E,F,G,H,I,J,K,L] ?");
}

}  // namespace

void PraiseQuiz() {
  MarkChapter("Os testes");
  Say("Que bom. Entao vamos conversar pelo menos mais meia hora!", 2000);
  WriteText("Me diga com sinceridade, ");
  WriteText(chat.UserName);
  Say(".", 2000);
  Say("O que voce acha de mim?", 2000);
  Say("Pode ser sincero. Nao precisa se preocupar. Nao vou me ofender!", 3000);
  Choose(kPraise);
  WriteLine();
  LetterQuestion();
  Say("Muito obrigado. Fico lisonjeado.", 2500);

  ClearScreen();
  WriteLine();
  WriteLine("Agora voce fara uma auto avaliacao sua.");
  Say("Eu quero saber o que voce pensa de voce mesmo.", 3000);
  Say("Nao vale se gabar demais, heim!", 3000);
  Choose(kSelfEvaluation);
  Pause(500);  // and no blank line this time
  LetterQuestion();

  if (DrawNext(4) == 3) Say("Isso e que e falta de amor proprio!", 2000);
  Say("Eu acho que voce tem razao.", 2000);
  Say("Voce e isso tudo e muito mais!", 2000);
  Say("Sua mae deve ter chorado muito quando viu que voce nao vinha com garantia.", 2000);
  Say("E ainda tentou te devolver na loja, mas nem la aceitaram.", 2000);
}

}  // namespace chato
