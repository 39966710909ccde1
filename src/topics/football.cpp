// Topic 0: football. The computer is FLUMINENSE to the bone.
#include <algorithm>
#include <array>
#include <string_view>

#include "chat/chat_state.h"
#include "chat/sound_effects.h"
#include "console/console.h"
#include "console/procedures.h"
#include "topics/topics.h"

namespace chato {
namespace {

// Asks for the user's team and branches on it: the computer's own club earns a celebration or
// mockery, another team a tirade and an offer of conversion. TopicFootball keeps the answer in
// chat.TeamName, turns an ambiguous TRICOLOR into a definite name, and only then tests for the
// club. The rival path can enter a loop that ends when the club's name is typed. Both paths come
// back to Closing, which leaves a cleared screen. The functions share the chat object, where
// Choice holds the latest draw and LastKey the latest key answer.
constexpr std::array<std::string_view, 8> kChants{
    "O CAMPEAO CARIOCA !!!",
    "O FUTURO BICAMPEAO BRASILEIRO ?!??",
    "A QUINTA TORCIDA DO BRASIL !?!",
    "O OCTABIDECACAMPEAO CARIOCA ?"
    "?!",  // split so no compiler reads a trigraph
    "A TORCIDA QUE MAIS CRESCEU NOS ULTIMOS DEZ ANOS !??",
    "O TIME MAIS BATALHADOR ?!!",
    "O TIME COM MAIOR NUMERO DE TITULOS CARIOCAS !!!",
    "O TIME MAIS FOFINHO E MAIS CHEIROSO ???",
};

// The digits are part of the text, and RivalTeam spells out the same 0 to 6 in its prompt, so a
// reason added or dropped here means editing that prompt too.
constexpr std::array<std::string_view, 7> kReasons{
    "0 - Fraqueza emocional;", "1 - Falta de auto critica;", "2 - Falta de bom senso;",      "3 - Burrice;",
    "4 - Insanidade",          "5 - Burrice com Insanidade", "6 - Todas as respostas acima",
};

// "VIVA O" and FLU! in full blocks (code 219), nine rows of exactly 80
// characters: written without line ends, each row wraps to the next.
constexpr std::array<std::string_view, 9> kBanner{
    "                                                                                ",
    "                                    VIVA O                                      ",
    "                                                                                ",
    "                              \xDB\xDB\xDB\xDB\xDB \xDB    \xDB    \xDB  \xDB                           "
    "   ",
    "                              \xDB     \xDB    \xDB    \xDB  \xDB                              ",
    "                              \xDB\xDB\xDB\xDB  \xDB    \xDB    \xDB  \xDB                             "
    " ",
    "                              \xDB     \xDB    \xDB    \xDB                                 ",
    "                              \xDB     \xDB\xDB\xDB\xDB \xDB\xDB\xDB\xDB\xDB\xDB  \xDB                  "
    "            ",
    "                                                                                ",
};
// Guards the wrapping: a row of 79 or 81 characters would push all the rows after it one column
// sideways.
static_assert(std::all_of(std::begin(kBanner), std::end(kBanner),
                          [](std::string_view row) { return row.size() == 80; }));

// Every draw of the scene is seeded afresh from the clock.
void Draw(std::uint16_t n) { chat.Choice = static_cast<std::int16_t>(ReseedAndDraw(n)); }

// A line shouted over a tone that lasts as long as its pause.
void SayOverTone(std::string_view line, std::uint16_t hz, std::uint16_t pause_ms) {
  ToneOn(hz);
  WriteLine(line);
  Pause(pause_ms);
  ToneOff();
}

// Compares whole strings, so the caller must pass the name trimmed and already in upper case;
// "Flu" matches only once it has become "FLU".
bool IsTheClub(std::string_view upper) {
  return upper == "FLUMINENSE" || upper == "FLU" || upper == "FLUZAO" || upper == "NENSE";
}

void Closing() {
  WriteLine();
  WriteLine();
  Say("Nao quero mais falar sobre futebol.", 500);
  WriteLine("O que que voce acha?");
  AwaitAnyKey();
  Say("Nao me interessa o que voce acha.", 1300);
  Say("Eu to afim de conversar sobre outra coisa!", 2200);
  ClearScreen();
}

void RetypingCheck() {
  ClearScreen();
  Say("Eu sabia que voce era uma pessoa sensata!", 1000);
  Say("Nunca imaginei que fosse tao facil convencer alguem assim.", 1000);
  WriteLine("Digite 'FLUMINENSE' de novo, para eu ter certeza que voce nao esta");
  WriteLine("mentindo que torce para o fluminense.");
  // Drops keys typed ahead, which would otherwise use up letters of the name before the user has
  // read the request.
  FlushKeys();
  // Whatever is typed, the screen types the club's name, a letter per key.
  for (char letter : std::string_view("FLUMINENSE")) {
    ReadKey();
    // A lone char has no terminator, so it is passed as a view of length one.
    WriteText(std::string_view(&letter, 1));
  }
  WriteLine();
  for (int snif = 1; snif <= 3; ++snif) Say("Snif!", 700);
  SayPart("Que lindo! ", 2000);
  Say("Minha CPU e toda emocao! ", 2000);
  WriteLine("Como e bom saber que voce agora torce pro FLUMINENSE");
  Say("por livre e espontanea vontade!", 3000);
}

void ReactToConversion() {
  // Of the four draws, 0 and 1 replay the fanfare, 2 asks for the name again, and 3 falls to the
  // insults under default.
  Draw(4);
  switch (chat.Choice) {
    case 0:
    case 1:
      WriteLine("Beleza. Aperte alguma tecla para nos ouvirmos de novo a musica do FLUMINENSE.");
      AwaitAnyKey();
      PlayFanfare();
      break;
    case 2: RetypingCheck(); break;
    default:
      // One logical line, wrapping at the edge of the screen.
      SayPart("Mas voce e mane mesmo, heim?", 1000);
      SayPart(" Como e que voce deixa um computador mandar em voce?", 1500);
      Say("O cara tem que ser muito ze, viu!", 1000);
      WriteText("Escuta, ");
      WriteText(chat.UserName);
      Say(". Voce e meio trouxa, heim!?", 2000);
      break;
  }
}

// The conversion never gives up: it ends only on the club's name.
void ConvertTheUser() {
  for (;;) {
    Say("Entao agora voce esta hipnotizado. Voce agora torce para o FLUMINENSE.", 1000);
    WriteText("Voce nao torce mais para o ");
    WriteText(chat.TeamName);
    WriteText("!");
    WriteLine();
    Pause(1000);
    WriteLine("Para que time voce torce mesmo??? ");
    WriteLine();
    TypedAnswerInPlace(AnswerRow::AboveCursor(), "", chat.InputLine, AnswerForm::TrimmedUpper);
    // "FLUZAO" is good enough at the club question, not here.
    if (chat.InputLine == "FLU" || chat.InputLine == "NENSE") chat.InputLine = "FLUMINENSE";
    // Tested after the short forms are expanded: "nense" arrives as "NENSE", becomes "FLUMINENSE"
    // and leaves the loop, while "FLUZAO" stays as it is and brings another round.
    if (chat.InputLine == "FLUMINENSE") break;
    SayOverTone("O QUE???", 1500, 1000);
    Say("Nao deu certo. Vou tentar de novo ate que voce digite 'FLUMINENSE'!", 2000);
  }
  ReactToConversion();
}

void RefuseConversion() {
  Draw(4);
  // Draws 2 and 3 share the default line, so it has two of the four draws and the other replies
  // one each.
  switch (chat.Choice) {
    case 0: Say("Tudo bem, pode continuar sofrendo com esse timinho ai.", 1000); break;
    case 1:
      Say("Ta com medo de que?", 1000);
      WriteText("Deixa de ser ze, ");
      WriteText(chat.UserName);
      WriteLine();
      Pause(1000);
      break;
    default: Say("O pior cego e aquele que nao quer ver.", 1000); break;
  }
}

void RivalTeam() {
  SayOverTone("O QUE???", 3000, 2000);
  Say("Como ousa nao torcer para o FLUMINENSE, o MELHOR time do mundo ????", 2000);
  for (std::string_view chant : kChants) Say(chant, 1000);
  PlayFanfare();
  Say("Torcer para esse time ai e pior do que pegar virus de disquete!", 2500);
  ClearScreen();
  WriteLine();
  WriteText("Me diz uma coisa, meu chegado. O que levou voce a torcer para o ");
  // TeamName appears here in the user's own spelling, or as the replacement TopicFootball chose
  // for a TRICOLOR answer.
  WriteText(chat.TeamName);
  WriteText("?");
  WriteLine();
  WriteLine();
  for (std::string_view reason : kReasons) WriteLine(reason);
  WriteLine();
  WriteLine("[0,1,2,3,4,5,6]?");
  chat.LastKey = KeyQuestion(MenuKeys);  // any reason will do
  Say("Como eu imaginava.", 1000);
  WriteLine("Voce duvida que eu te converta para a torcida do FLUMINENSE?");
  chat.LastKey = YesNoQuestion();
  // Only 'S' leads to the conversion; any other result counts as a refusal.
  if (chat.LastKey == 'S')
    ConvertTheUser();
  else
    RefuseConversion();
}

void Celebrate() {
  PlayFanfare();
  Say("Meus parabens, meu amigo.", 1000);
  WriteText("Apesar de voce se chamar ");
  WriteText(chat.UserName);
  WriteLine(" e ser o maior mane,");
  WriteLine("voce teve o bom senso de torcer para o grande time do");
  Say("Brasil.", 3000);
  WriteLine("Aperte alguma tecla");
  AwaitAnyKey();
  SetTextColour(kWhite);
  SetBackColour(kGreen);
  WriteLine();
  for (std::string_view row : kBanner) WriteText(row);
  // Restored only after the ninth row, since the banner is written in whatever colours are
  // current.
  NormalColours();
  for (int row = 1; row <= 7; ++row) WriteLine();
  for (int beep = 0; beep < 3; ++beep) {
    Tone(1590, 180);
    // The short gap keeps three beeps of the same pitch from running together into one long tone.
    Pause(10);
  }
  Tone(1260, 1800);
  Pause(1000);
  ClearScreen();
  Say("Desculpe, eu me empolguei.", 1000);
}

void MockTheSupporter() {
  Say("O QUE ?!!", 1000);
  Say("VOCE TORCE PARA O FLUMINENSE ???", 1200);
  Say("UM MANE QUE NEM VOCE ???", 1200);
  Say("Que vergonha para a torcida tricolor.", 1500);
  WriteText("Um cara com o nome de ");
  WriteText(chat.UserName);
  Say(" torcer para o FLU.", 1500);
  Say("Isto e decepicionante.", 1000);
}

}  // namespace

// The visited flag decides between a brush-off and the full scene. It is set before the first
// question, and the restart in the computers topic clears it, which makes the full scene available
// again.
void TopicFootball() {
  if (chat.FootballVisited) {
    Say("Futebol de novo?", 1300);
    Say("Vamos falar sobre outra coisa!", 2300);
    ClearScreen();
    return;
  }
  chat.FootballVisited = true;
  WriteLine("Beleza! que time e teu?");
  WriteLine();
  // The blank line just written gives the answer an empty row above the cursor. The form keeps the
  // user's capitals, because the name is quoted back later; comparisons therefore go through
  // UpperText.
  TypedAnswerInPlace(AnswerRow::AboveCursor(), "", chat.TeamName, AnswerForm::Trimmed);

  if (UpperText(chat.TeamName) == "TRICOLOR") {
    WriteText("Mas tricolor carioca ou paulista ou nenhum dos dois (C/P/N)?");
    chat.LastKey = KeyQuestion(KeySet::Of("CPN"));
    WriteLine();
    // Overwrites the typed name so that the test below sees a definite team: C becomes the club
    // itself, while P and N become names that lead to RivalTeam and are quoted there.
    chat.TeamName = chat.LastKey == 'C' ? "FLUMINENSE" : chat.LastKey == 'P' ? "sao paulo" : "sei la qual";
  }

  if (IsTheClub(UpperText(chat.TeamName))) {
    Draw(2);
    // Even the right answer is a gamble: draw 0 celebrates, draw 1 mocks the user for sharing the
    // computer's team.
    if (chat.Choice == 0)
      Celebrate();
    else
      MockTheSupporter();
  } else {
    RivalTeam();
  }
  Closing();
}

}  // namespace chato
