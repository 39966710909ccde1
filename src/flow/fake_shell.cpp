// The closing after a no: a fake command prompt that lets nobody out, and
// penance sentences typed ten times.
#include <array>
#include <charconv>
#include <string_view>

#include "chat/chat_state.h"
#include "chat/sound_effects.h"
#include "console/console.h"
#include "console/procedures.h"
#include "flow/flow.h"

namespace chato {
namespace {

// The empty listing, blanks counted exactly; 0xA2 is the PC's o-acute.
constexpr std::string_view kListingHeader = " Diret\xA2rio de ";
// The two entries and the "2 arquivo(s)" total agree with each other, so a row added or dropped
// here needs the count in the third row changed too.
constexpr std::array<std::string_view, 4> kListing{
    ".            <DIR>         01/01/80    0:00",
    "..           <DIR>         01/01/80    0:00",
    "        2 arquivo(s)              0 bytes",
    "                                  0 bytes livres",
};
// Pins the exact width of each row, so an edit that loses or adds a blank stops the build instead
// of shifting a column on the screen.
static_assert(kListing[0].size() == 43 && kListing[1].size() == 43 && kListing[2].size() == 41 &&
              kListing[3].size() == 48);
// A hex escape takes in every hex digit that follows it. This one ends at the "l"; a letter from a
// to f there would be swallowed into the code.
constexpr std::string_view kInvalidCommand = "Comando ou nome-de-arquivo inv\xA0lido";  // 0xA0: a-acute
static_assert(kInvalidCommand.size() == 35);

// The wording and the exit rule of one typing drill. The phrase has to be in capitals with no
// blanks around it, because it is compared with an answer read as TrimmedUpper.
struct Penance {
  std::string_view phrase;
  std::string_view error;
  // When false, "NAO" is a wrong answer like any other: bell, error line, and the count stays
  // where it was.
  bool nao_ends_it;
};
// The way out after the reveal: praise, or "NAO", which nobody tells the user.
constexpr Penance kPraisePenance{.phrase = "VOCE E O MELHOR COMPUTADOR DO MUNDO",
                                 .error = "Ta errado. Digite: VOCE E O MELHOR COMPUTADOR DO MUNDO ",
                                 .nao_ends_it = true};
constexpr Penance kManePenance{
    .phrase = "EU SOU MANE", .error = "Ta errado. Digite: EU SOU MANE ", .nao_ends_it = false};
constexpr Penance kNotSubmissivePenance{
    .phrase = "EU NAO SOU SUBMISSO", .error = "Ta errado. Digite: EU NAO SOU SUBMISSO", .nao_ends_it = false};

void WriteNumber(int n) {
  // Room enough for the one caller, which passes 9 down to 2. to_chars writes no terminating zero,
  // so the text's length comes from the end pointer it returns.
  char digits[8];
  const char* const end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  WriteText(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

// Ten times the phrase. Returns true when "NAO" ended it.
bool TypedPenance(const Penance& use) {
  // Callers set chat.Counter to 0 first. A wrong line neither adds to the count nor resets it, so
  // the ten correct lines need not follow one another.
  for (;;) {
    WriteLine();
    TypedAnswerInPlace(AnswerRow::AboveCursor(), "->", chat.InputLine, AnswerForm::TrimmedUpper);
    if (chat.InputLine == use.phrase) {
      ++chat.Counter;
      // The first correct line makes the count 1 and announces 9 more, the eighth announces 2. The
      // ninth has its own singular wording, and the tenth prints nothing and leaves below.
      if (chat.Counter <= 8) {
        WriteText("[OK] - SO MAIS ");
        WriteNumber(10 - chat.Counter);
        WriteLine(" VEZES. ");
      } else if (chat.Counter == 9) {
        WriteLine("[OK] - SO MAIS 1 VEZ. ");
      }
    } else if (!(use.nao_ends_it && chat.InputLine == "NAO")) {
      WriteText("\a");
      WriteLine(use.error);
    }
    if (chat.Counter == 10) return false;
    if (use.nao_ends_it && chat.InputLine == "NAO") return true;
  }
}

// What the interpreter's VOL shows where there is no interpreter to run.
void WriteVolumeAsVolWould() {
  VolumeSearch volume;
  VolumeLabel(volume);
  WriteLine();
  if (volume.Name.empty()) {
    WriteLine(" O volume nesta unidade nao tem nome");
  } else {
    WriteText(" O volume nesta unidade e ");
    WriteLine(volume.Name);
  }
}

void Dir() {
  // With no interpreter named in the environment, the volume line is written by the program
  // itself; the listing below it is the same either way.
  const Text<255> interpreter = EnvironmentValue("COMSPEC");
  // Only ever the fixed command line: nothing typed reaches a program.
  if (interpreter.empty())
    WriteVolumeAsVolWould();
  else
    RunProgram(interpreter, "/C VOL");
  // The header has no line end of its own, so the directory completes it on the same row.
  WriteText(kListingHeader);
  WriteLine(chat.CurrentDir);
  WriteLine();
  for (std::string_view line : kListing) WriteLine(line);
}

bool IsDir(const LongText& command) {
  const std::string_view c = command;
  // Accepts "DIR", "DIR/W" and "DIR *.*" but not "DIRX"; whatever follows the fourth character is
  // ignored. substr shortens itself on a command of fewer than four characters, so an empty one is
  // harmless here.
  return c == "DIR" || c.substr(0, 4) == "DIR/" || c.substr(0, 4) == "DIR ";
}

void FakePrompt() {
  DosColours();
  ClearScreen();
  // Read once, so that the prompt and every listing name the same directory.
  chat.CurrentDir = CurrentDirectory();
  ReseedFromClock();
  // The number of unknown commands the user must enter before the prompt gives up. DIR, CLS and an
  // empty line do not count towards it.
  chat.Choice = RandomBetween(4, 7);
  WriteLine();
  chat.Counter = 0;
  do {
    WriteText(chat.CurrentDir);
    TypedAnswer(">", chat.InputLine, AnswerForm::TrimmedUpper);
    if (IsDir(chat.InputLine)) {
      Dir();
    } else if (chat.InputLine == "CLS") {
      ClearScreen();
      WriteLine();
    } else if (!chat.InputLine.empty()) {
      WriteLine(kInvalidCommand);
      // With a limit of 5, the fifth unknown command ends the loop. The count rises by one at a
      // time from 0, so the test for inequality cannot step over the limit.
      ++chat.Counter;
    }
    // An empty answer brings the prompt back at once, with no blank row between.
    if (!chat.InputLine.empty()) WriteLine();
  } while (chat.Counter != chat.Choice);
}

// Six times in ten: whatever the answer, the user proves to be a mane.
void ProveYoureSubmissive() {
  WriteText("Olha, ");
  WriteText(chat.UserName);
  Say(", me responda com franqueza.", 2000);
  Say("Voce e ou nao e o cara mais submisso do mundo?", 500);
  chat.LastKey = YesNoQuestion();
  if (chat.LastKey == 'N') {
    Say("Nao????", 1500);
    WriteLine("Pois eu vou te provar que voce e sim.");
  } else {
    Say("Sim???", 1500);
    WriteLine("Entao eu vou conferir para ver se e verdade.");
  }
  Pause(500);
  WriteLine("Digite agora 10 vezes EU SOU MANE");
  // The praise drill ended with this counter at 10. Left there, the next correct line would make
  // it 11, and the drill's test for exactly 10 would never be met.
  chat.Counter = 0;
  FlushKeys();
  // The result can be ignored: this drill has no "NAO" exit, so it returns false after the tenth
  // line.
  TypedPenance(kManePenance);
}

// Four times in ten: whatever the answer, the user is cured of submission
// by obeying.
void TalkOutOfSubmission() {
  WriteText("Olha, ");
  WriteText(chat.UserName);
  Say(", me diz, voce e um cara submisso?", 500);
  chat.LastKey = YesNoQuestion();
  if (chat.LastKey == 'S') {
    Say("Sim???", 1500);
    Say("Mas nao pode!", 1500);
    Say("Isso nao pode ficar assim.", 1500);
    WriteText("Vamos la, ");
    WriteText(chat.UserName);
    Say(", eu vou mudar sua maneira de pensar.", 3000);
    Say("Voce vai deixar de ser submisso.", 2000);
    WriteLine("Escreva 10 vezes EU NAO SOU SUBMISSO");
  } else {
    Say("Nao acredito.", 1000);
    Say("Ta errado.", 1500);
    WriteLine("Se voce quer mesmo me convencer de que nao e submisso eu vou");
    Say("te dar uma chance.", 5000);
    Say("Digite 10 vezes EU NAO SOU SUBMISSO", 500);
  }
  FlushKeys();
  // Needed for the same reason as in the other drill: the counter still holds 10 from the praise
  // sentences.
  chat.Counter = 0;
  TypedPenance(kNotSubmissivePenance);
}

}  // namespace

void FakeShell() {
  MarkChapter("O DOS");
  WriteLine("Ah e? Voce deseja sair para o DOS?");
  chat.LastKey = YesNoQuestion();
  if (chat.LastKey == 'N') {
    Say("Mas eu nao vou mais ficar conversando com voce.", 2000);
    Say("Voce me deixou magoado.", 1500);
    return;
  }
  Say("Ok, espertinho. Voce acha que manda aqui, nao e?", 2000);
  WriteLine("Entao aperta alguma tecla ai para voce sair para o DOS.");
  AwaitAnyKey();

  FakePrompt();

  WriteText("\a\a");
  // The fake prompt leaves its own colours set, so they are put back before the computer speaks
  // again.
  NormalColours();
  ClearScreen();
  PlayWarble();
  Say("Como eu sou engracado!", 2000);
  Say("Enganei o trouxa!", 2000);
  Say("Isso e pra voce ficar esperto e saber quem manda aqui!", 2000);
  WriteLine("Se voce quiser sair desse papo digite 10 vezes:");
  WriteLine("VOCE E O MELHOR COMPUTADOR DO MUNDO");
  chat.Counter = 0;
  FlushKeys();
  // True means the user typed "NAO", which skips the taunt and the second drill; ten correct
  // sentences lead on to both.
  if (TypedPenance(kPraisePenance)) return;

  // This draw follows the prompt's.
  Say(DrawNext(2) == 0 ? "PREGO!" : "PATO!", 1500);
  Say("Era so digitar NAO que saia!", 2000);
  WriteLine();
  chat.Choice = static_cast<std::int16_t>(ReseedAndDraw(10));
  // The draw gives 0 to 9, so 0 to 5 are the six cases in ten and 6 to 9 the other four.
  if (chat.Choice <= 5)
    ProveYoureSubmissive();
  else
    TalkOutOfSubmission();
}

}  // namespace chato
