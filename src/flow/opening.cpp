// The opening: the chime, the greeting, the name, and the mockery of it.
#include "chat/chat_state.h"
#include "console/console.h"
#include "console/procedures.h"
#include "flow/flow.h"

namespace chato {
namespace {

// Plays the first scene: a tune, a greeting, the question for the name, a rude remark on it and
// one of three follow-up talks. The name goes into chat.UserName, which the later steps read back.
// Two random draws pass through chat.Choice in turn, the first picking the remark and the second
// the talk, so each must be used before the next is made. Replies to yes/no questions are left in
// chat.LastKey for the code that picks the answer.
void WriteName() { WriteText(chat.UserName); }

void StartChime() {
  // Each tone sounds until the next one replaces it, with the pauses setting the lengths: 300,
  // 100, 100 and 200 ms, 700 in all. The last needs ToneOff to end it.
  ToneOn(2000);
  Pause(300);
  ToneOn(500);
  Pause(100);
  ToneOn(4000);
  Pause(100);
  ToneOn(1000);
  Pause(200);
  ToneOff();
}

void AskName() {
  // Row 4 follows from the greeting: two lines and a blank one after a cleared screen. Changing
  // the number of greeting lines means changing this row.
  TypedAnswerInPlace(AnswerRow::Fixed(4), "Me diga qual e o seu nome, meu filho ->", chat.UserName,
                     AnswerForm::Trimmed);
}

void RemarkOnName() {
  // Expects a draw from 0 to 9 in chat.Choice. The first remark owns three of the ten values, so
  // it comes up three times as often as each of the others.
  switch (chat.Choice) {
    case 0:
    case 1:
    case 9:
      WriteName();
      WriteLine("?!? Tem certeza?");
      Pause(1000);
      WriteLine("Nem cachorro de madame tem um nome desses.");
      break;
    case 2: WriteLine("E o nome mais ridiculo que eu ja vi"); break;
    case 3:
      WriteName();
      WriteLine(" e um nome ridiculo, com certeza.");
      break;
    case 4:
      WriteText("O que?! ");
      WriteName();
      WriteLine("??? Que coisa ridicula!");
      break;
    case 5: Say("o seu nome e sem duvida, no minimo a coisa mais deprimente do mundo.", 1000); break;
    case 6:
      WriteName();
      WriteLine("?? Putz grila!");
      break;
    case 7:
      WriteText("Deus, o que leva uma mae a colocar o nome do filho dela de ");
      WriteName();
      Say("??", 1000);
      break;
    case 8:
      WriteText(UpperText(chat.UserName));
      Say("?????", 1000);
      Say("Eu sinto muito pelo seu nome ser assim.", 500);
      Say("E ridiculo.", 300);
      Say("Se eu soubesse nem tinha perguntado.", 1000);
      break;
    default: break;
  }
}

// A yes/no question that is written again over itself after each wrong key.
char AskInPlace(std::uint8_t row, void (*write_question)()) {
  // The row is fixed by the caller and has to match what is already on the screen. The question is
  // a plain function pointer, so the lambdas passed in cannot capture anything.
  do {
    MoveCursor(1, row);
    write_question();
    chat.LastKey = UpperChar(ReadKey());
  } while (!IsYesNo(chat.LastKey));
  return chat.LastKey;
}

// The three questions, and the computer's own name.
void AskAboutParentsAndMyName() {
  Say("Pensando bem, com esse nome eu entendo por que voce so tem um computador.", 2000);
  FlushKeys();
  // The screen was cleared before this scene and the sentence above fills row 1, so the question
  // sits on row 2, its reply on row 3 and the next question on row 4.
  AskInPlace(2, [] { WriteLine("Seus pais ainda falam com voce depois de te darem esse nome? (S/N)"); });
  // The draw of 0 to 2 indexes either reply list, so its bound must stay equal to the three
  // entries in each.
  chat.Counter = static_cast<std::int16_t>(ReseedAndDraw(3));
  static constexpr std::string_view kYesReplies[] = {
      "Coitados. Devem ter a paciencia de um santo.",
      "Entao eles sao bem mais corajosos do que eu.",
      "Duvido. Devem falar so no Natal, e olhe la.",
  };
  static constexpr std::string_view kNoReplies[] = {
      "Eu entendo eles perfeitamente.",
      "Fizeram muito bem. Eu tambem nao falaria.",
      "Ta vendo? Ate quem te deu esse nome desistiu.",
  };
  WriteLine(chat.LastKey == 'S' ? kYesReplies[chat.Counter] : kNoReplies[chat.Counter]);
  Pause(1000);
  FlushKeys();
  AskInPlace(4, [] {
    WriteText("Ei, ");
    WriteName();
    WriteLine(", voce sabe qual e o meu nome?");
  });
  // A yes ends the talk here; the offer to reveal the name follows a no.
  if (chat.LastKey == 'S') {
    Say("Quem perguntou?", 1000);
    return;
  }
  FlushKeys();
  if (AskInPlace(5, [] { WriteLine("Deseja saber?"); }) == 'S') {
    VolumeLabel(chat.VolumeInfo);
    WriteText("Pois meu nome e o volume ");
    WriteLine(chat.VolumeInfo.Name);
  } else {
    Say("Pois eu tambem nao queria conversar com voce mesmo, ta?", 2000);
  }
}

// The echo: the name three times on one row.
void EchoName() {
  WriteLine();
  // The row is left open between echoes, and the WriteLine after the loop closes it.
  for (int echo = 1; echo <= 3; ++echo) {
    WriteName();
    SayPart("... ", 450);
  }
  WriteLine();
  Say("Isso e nome de xampu ou de remedio?", 2500);
}

// The question about computers: have you talked to one before?
void AskAboutComputers() {
  WriteText("E ai, ");
  WriteName();
  WriteLine(". Voce ja conversou com algum computador antes(S/N)?");
  chat.LastKey = YesNoQuestion();
  WriteLine(chat.LastKey == 'S' ? "Voce e doido e?" : "Claro! ");
  Pause(1500);
  Say("Computador nao fala!", 1500);
}

}  // namespace

void OpeningScene() {
  NormalColours();
  ClearScreen();
  StartChime();

  WriteLine("Hoje nao estou afim de trabalhar.");
  WriteLine("Eu sou um computador chato. Hoje eu to afim de conversar.");
  Pause(2000);
  WriteLine();

  MarkChapter("O nome");
  AskName();
  // The name is kept in the case it was typed, so it is compared in capitals: "exit" and "Exit"
  // leave the program too.
  if (UpperText(chat.UserName) == "EXIT") ReturnToDos();

  chat.Choice = static_cast<std::int16_t>(ReseedAndDraw(10));
  RemarkOnName();
  Pause(2000);
  ClearScreen();

  // Overwrites the draw that chose the remark, so RemarkOnName has to have run by now.
  chat.Choice = static_cast<std::int16_t>(ReseedAndDraw(3));
  switch (chat.Choice) {
    case 0: AskAboutParentsAndMyName(); break;
    case 1: EchoName(); break;
    // Takes the remaining value, 2.
    default: AskAboutComputers(); break;
  }

  WriteLine();
  WriteText("E ai, ");
  WriteName();
  WriteLine(", vamos bater um papo, que hoje e meu dia de folga.");
  Pause(1000);
  WriteLine();
}

}  // namespace chato
