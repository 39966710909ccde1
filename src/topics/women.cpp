// Topic 1: women. Two times in three the computer turns on the user
// instead; one time in three it brags about its own love life.
#include <array>
#include <span>
#include <string_view>

#include "chat/chat_state.h"
#include "console/console.h"
#include "console/procedures.h"
#include "topics/topics.h"

namespace chato {
namespace {

// What the rigged typing prompt accepts (after upper-casing).
const KeySet kTypingKeys = KeySet::Of(" !0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");

// Five answers go with the keys A to E, twelve with A to L.
struct Question {
  // Applies to the options as well, because nothing resets the colour between the question and its
  // list.
  Colour colour;
  std::string_view text;
  // A view, not a copy: the option arrays must outlive the table, which they do as constants at
  // namespace scope.
  std::span<const std::string_view> options;
  bool blank_line_before = false;  // one more empty row above the question

  // Chooses by count alone, and any length other than 12 falls back to A to E. A question with,
  // say, six options would need a new case here, or its last letter would not belong to the chosen
  // set.
  const KeySet& Keys() const { return options.size() == 12 ? LetterKeysAL : LetterKeysAE; }
};

constexpr std::array<std::string_view, 5> kCockroachOptions{"A - Grito bem alto;", "B - Chamo a mamae;",
                                                            "C - Choro escondido;", "D - Subo na mesa;",
                                                            "E - Todas as respostas anteriores."};
constexpr std::array<std::string_view, 5> kHorrorFilmOptions{"A - Grito bem alto;", "B - Chamo a mamae;",
                                                             "C - choro escondido;", "D - Subo na mesa;",
                                                             "E - Todas as respostas anteriores."};
constexpr std::array<std::string_view, 12> kSaturdayNightOptions{
    "A - Ver novela com a vovo;",         "B - Colecionar selos;",
    "C - Jogar paciencia no computador;", "D - Fazer trico;",
    "E - Conversar com as plantas;",      "F - Assistir desenho animado;",
    "G - Arrumar as meias por cor;",      "H - Dormir as oito horas;",
    "I - Ler a lista telefonica;",        "J - Ouvir disco de cantiga de ninar;",
    "K - Esperar o telefone tocar;",      "L - Todas as respostas acima."};
constexpr std::array<std::string_view, 5> kRatOptions{
    "A - Subiria no armario;", "B - Chamaria os bombeiros;", "C - Mudaria de casa;",
    "D - Pediria desculpas ao rato;", "E - Todas as respostas anteriores."};

// Asked from top to bottom by Questionnaire. The number and the option letters are part of the
// texts, so reordering entries means renumbering them by hand.
constexpr std::array<Question, 4> kQuestionnaire{{
    {.colour = kLightGreen,
     .text = "1) Quando voce ve uma barata, o que voce faz?",
     .options = kCockroachOptions},
    {.colour = kLightRed, .text = "2) E quando assiste a um filme de terror?", .options = kHorrorFilmOptions},
    {.colour = kWhite,
     .text = "3) Qual e o seu programa favorito de sabado a noite?",
     .options = kSaturdayNightOptions,
     .blank_line_before = true},
    {.colour = kLightCyan,
     .text = "4) Se voce encontrasse um rato no seu quarto, voce:",
     .options = kRatOptions},
}};

void EndOfFirstVisit() {
  ClearScreen();
  WriteLine("Vamos conversar sobre outra coisa agora.");
}

// Follows both the questionnaire and the rumours. The six-second pause at the end matters, since
// EndOfFirstVisit clears the screen immediately afterwards.
void Refusal() {
  WriteLine();
  Say("Agora chega de papo.", 1000);
  Say("Eu sinto muito, mas eu nao vou conversar com voce sobre mulheres.", 1500);
  Say("E o motivo e um so: voce. Com voce nao da nem para comecar.", 1500);
  Say("Aprenda primeiro a falar com uma mulher sem gaguejar, depois a gente conversa.", 6000);
}

// The teddy bear, then a questionnaire whose answers change nothing.
void Questionnaire() {
  Say("Mas antes me diga uma coisa.", 1500);
  Say("E so uma duvida que pintou.", 1500);
  Say("Uma coisa que eu ando desconfiando de voce.", 2000);
  Say("Espero que voce nao fique ofendido.", 1500);
  Say("Sem preconceito.", 2000);
  WriteLine();
  SayPart("Voce ainda dorme abracado no ursinho?", 1000);
  WriteLine(" Aperte qualquer tecla para confirmar.");
  // The key pressed is not looked at: pressing anything counts as the confession the next lines
  // gloat over.
  AwaitAnyKey();
  Say("Eu sabia! Nem pensou duas vezes.", 2000);
  Say("Apertou rapidinho, hein? Estava louco para confessar.", 1500);
  Say("Pode ficar tranquilo, que eu nao conto para ninguem...", 2000);
  Say("...so para a impressora, para o modem e para a BBS inteira.", 3000);
  WriteLine();
  // Two pieces of exactly 80 characters wrap on their own; the third ends the line.
  WriteText("Agora, para fins estritamente cientificos, voce vai responder a um pequeno ques-");
  WriteText("tionario sobre a sua vida, os seus medos e a sua coragem. Responda a verdade, e ");
  Say("lembre: eu estou de olho, viu?", 6000);
  WriteLine();
  WriteLine("                Aperte alguma tecla ai, para nos comecarmos.");
  AwaitAnyKey();
  ClearScreen();
  WriteLine();
  for (const Question& question : kQuestionnaire) {
    // Only the Saturday night question sets this, so it alone is set off by an extra empty row.
    if (question.blank_line_before) WriteLine();
    SetTextColour(question.colour);
    WriteLine(question.text);
    WriteLine();
    for (std::string_view option : question.options) WriteLine(option);
    WriteLine();
    // The key is restricted to the letters on offer, then overwritten by the next question; no
    // score is kept.
    chat.LastKey = KeyQuestion(question.Keys());
  }
  // Otherwise the closing words would keep the light cyan of the fourth question.
  SetTextColour(kYellow);
  WriteLine("Obrigado por colaborar. Eu vou encerrar o teste, que e para");
  Say("voce nao ficar nervoso(a)! ", 2500);
  WriteLine();
}

// The rumours, then a typing prompt that types what it likes.
void RumoursAndRiggedTyping() {
  Say("Mulher?", 1000);
  SayPart("Mas...", 1000);
  Say("me diz uma coisa, meu camarada.", 2000);
  SayPart("Voce ja beijou alguem, sem contar a sua mae?", 2000);
  Say(" Digo...", 1000);
  Say("Andam dizendo por ai que voce ainda dorme com a luz do corredor acesa.", 2000);
  Say("E que voce chorou no final do filme da cachorrinha. Duas vezes.", 3000);
  Say("Dizem tambem que voce pede para a mamae cortar o bife.", 1000);
  Say("Que voce tem medo do escuro, de trovao e de barata.", 1000);
  Say("Que voce perdeu uma queda de braco para um disquete.", 1000);
  Say("E que a sua namorada e imaginaria. E mesmo assim te deu um fora.", 3000);
  WriteLine();
  Say("Escuta, meu amigo. Me diga que e mentira. Diga que voce e MACHO mesmo!", 3000);
  WriteLine("Digite \"EU SOU MACHO MESMO!\", e vamos deixar de lado as fofocas.");
  WriteText("-> ");
  // Clears keys pressed during the long run of rumours, so that each character shown answers a key
  // pressed at the prompt.
  FlushKeys();
  chat.Choice = static_cast<std::int16_t>(DrawNext(2));
  static constexpr std::array<std::string_view, 2> kSentences{"EU SOU UM FRANGO!", "EU SOU CHORAO!"};
  // Pins how many accepted keys the prompt takes: 17 or 14, both fewer than the 19 characters of
  // the sentence the user was asked to type.
  static_assert(kSentences[0].size() == 17 && kSentences[1].size() == 14);
  // Both sentences open with "EU SOU ", just like the requested one, so the first seven keys seem
  // to work. The trick shows at the eighth: the user presses M and sees U or C, depending on the
  // draw.
  for (char shown : kSentences[static_cast<std::size_t>(chat.Choice)]) {
    // Waits for a key from the permitted set before the next character appears; which permitted
    // key it is makes no difference to the text.
    chat.LastKey = NextKeyIn(kTypingKeys);
    WriteText(std::string_view(&shown, 1));  // the sentence's character, not the key
  }
  WriteLine();
  Say("HA! HA! HA! Eu sabia!", 1000);
  Say("Ta escrito ai, com todas as letras. E nao fui eu que digitei!", 2000);
  Say("Pode ler de novo, que eu espero.", 1500);
  Say("O teclado nao mente, meu camarada.", 2500);
  for (std::string_view epithet :
       {"Medroso!", "Molenga!", "Frouxo!", "Bunda-mole!", "Chorao!", "Banana!", "Palerma!"})
    Say(epithet, 1000);
  Say("Pamonha!", 2500);
}

// Every key but S and N gets a short high beep.
bool Believes() {
  chat.LastKey = KeyQuestion(KeySet::Of("SN"), [] { Tone(1900, 100); });
  // The key set admits only S and N, so false means a plain N.
  return chat.LastKey == 'S';
}

// The computer's love story, and a confession it insists on.
void LoveStory() {
  SayPart("Ah, as mulheres. ", 1000);
  Say("As mulheres sao maravilhosas.", 1500);
  // The extra line appears on one of the two draws; the pause after it is taken either way.
  if (DrawNext(2) == 1) WriteLine("Bem que meu avo ENIAC dizia...");
  Pause(1000);
  Say("O que seria do computador sem as mulheres...", 2500);
  Say("Houve mulheres inesqueciveis em minha vida...", 2500);
  SayPart("A Odila...", 1000);
  Say("Odila Vasconti.", 1500);
  Say("Ela formatava o meu coracao sem nem pedir confirmacao.", 2500);
  Say("Mas infelizmente tive que dispensar.", 1500);
  Say("Nao sou de ficar me apegando.", 2000);
  Say("Logo depois da Odila veio a Cleide Vasaro.", 2000);
  Say("Aquela mulher era uma loucura. ", 2000);
  Say("So de olhar para o meu gabinete ela fazia o processador esquentar.", 2000);
  Say("Dancava lambada como ninguem, e ainda sabia de cor a tabuada do nove.", 2000);
  Say("Com ela eu passava a noite inteira ligado, sem travar uma vez sequer.", 3000);
  Say("Depois dela veio a Zuleide", 1500);
  Say("E depois veio a zizica", 1000);
  Say("E depois a Telma faccioli", 1000);
  Say("Logo depois a Solange Miravel", 1000);
  WriteLine();
  WriteLine("Atualmente eu ando me encontrando com a Glenda Ravick, mas");
  Say("nada de muito serio.", 5000);
  WriteLine();
  WriteText("Escuta, ");
  WriteText(chat.UserName);
  Say(", voce fica ai paradao, sem dar um piu.", 500);
  WriteLine("Me diga uma coisa. Voce esta acreditando no que eu to");
  WriteLine("te contando? ->");
  // A believer is mocked and released here. The five-second pause gives time to read before the
  // return, as TopicWomen then clears the screen.
  if (Believes()) {
    SayPart("Sim??? ", 2000);
    WriteLine("Gozado. Eu ja contei essa historia para mais de cem");
    Say("pessoas e ate hoje voce foi o unico trouxa a acreditar.", 5000);
    return;
  }
  // Reuses the counter that chose this branch in TopicWomen, which has finished with it by now.
  // Draws run from 0 to 6: 0 admits to one invention and ends the scene, while 1 to 6 go on to the
  // forced confession.
  chat.Counter = static_cast<std::int16_t>(DrawNext(7));
  if (chat.Counter == 0) {
    Say("Nao acredita??", 1500);
    Say("Ta bom, ta bom. A Zuleide eu inventei. Ela era so uma calculadora.", 3000);
    return;
  }
  SayPart("Nao??? ", 1000);
  Say("Voce e despeitado, heim, meu camarada.", 1500);
  Say("Como ousa duvidar de mim???", 2000);
  Say("Voce me deixa chateado.", 1000);
  WriteLine("Nao se esqueca que a hora que eu quiser, eu posso deletar");
  Say("todas as informacoes deste computador.", 4000);
  WriteText("Vamos la, ");
  WriteText(chat.UserName);
  WriteLine(", seja um bom rapaz e digite \"EU ACREDITO EM VOCE\".");
  // Keys pressed during the threats must not end up in the first attempt.
  FlushKeys();
  WriteLine();
  // It never gives up.
  for (;;) {
    TypedAnswerInPlace(AnswerRow::AboveCursor(), "-> ", chat.InputLine, AnswerForm::TrimmedUpper);
    // The answer arrives trimmed and in upper case, so "eu acredito em voce" passes, but the
    // wording must match exactly: "EU ACREDITO" brings another round.
    if (chat.InputLine == "EU ACREDITO EM VOCE") break;
    Say("Ta errado! Digite direitinho: \"EU ACREDITO EM VOCE\".", 1000);
    WriteLine("Vou insistir ate voce digitar.");
    // Discards what was typed during the scolding, and the blank line below then gives the next
    // attempt an empty row above the cursor.
    FlushKeys();
    WriteLine();
  }
  Say("Muito bom.", 1000);
  SayPart("Eu gosto de conversar com voce.", 1500);
  Say(" Tudo que agente manda voce fazer voce faz!", 3500);
  WriteLine();
}

// A grumble about women who only play solitaire.
void Grumble() {
  // The shortest of the scenes: it asks nothing and changes no chat state, so control passes
  // directly to EndOfFirstVisit.
  Say("Mulher???", 1000);
  Say("Toda vez que eu falo com uma, ela so quer saber de jogar paciencia.", 1500);
  Say("Depois elas dizem que computador nao presta.", 2000);
  Say("Pelo menos eu nao demoro duas horas para me arrumar: so o tempo do boot.", 2000);
}

}  // namespace

// Two draws choose the scene. The first splits hostile from boastful, the second picks within that
// half; a first draw of 2 and a second of 4, for instance, lead to Grumble. Later visits skip all
// this, clear the screen and return without the closing line.
void TopicWomen() {
  if (chat.WomenVisited) {
    Say("Mulher outra vez?", 1500);
    Say("Voce so pensa nisso? Nem o meu antivirus e tao insistente.", 2000);
    Say("Vamos conversar sobre outra coisa.", 2000);
    ClearScreen();
    return;
  }
  chat.WomenVisited = true;
  chat.Counter = static_cast<std::int16_t>(DrawNext(3));
  // Draws 0 and 1 of the three turn on the user, and only 2 reaches the love story or the grumble.
  if (chat.Counter <= 1) {
    chat.Choice = static_cast<std::int16_t>(DrawNext(2));
    // Must be tested before the scene runs, since RumoursAndRiggedTyping stores its own draw in
    // chat.Choice.
    if (chat.Choice == 0)
      Questionnaire();
    else
      RumoursAndRiggedTyping();
    Refusal();
  } else {
    chat.Choice = static_cast<std::int16_t>(DrawNext(5));
    // Four of the five draws, 0 to 3, tell the love story; only 4 grumbles.
    if (chat.Choice <= 3)
      LoveStory();
    else
      Grumble();
  }
  // Reached from all four scenes, including the early returns inside LoveStory.
  EndOfFirstVisit();
}

}  // namespace chato
