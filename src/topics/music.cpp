// Topic 3: music. The computer plays its own tune, fishes for compliments
// and lets the user play the keyboard as a piano, just to belittle it.
#include <array>
#include <cstdint>

#include "chat/chat_state.h"
#include "chat/sound_effects.h"
#include "console/console.h"
#include "console/pc_facts.h"
#include "console/procedures.h"
#include "topics/topics.h"

namespace chato {
namespace {

// Letter to pitch, rising along the QWERTY rows: bottom, home, top.
constexpr std::array<std::uint16_t, 26> kPianoFrequencies{
    /*A*/ 530,  /*B*/ 397,  /*C*/ 335,  /*D*/ 670,  /*E*/ 1590, /*F*/ 710,  /*G*/ 795,
    /*H*/ 890,  /*I*/ 2680, /*J*/ 1000, /*K*/ 1060, /*L*/ 1190, /*M*/ 500,  /*N*/ 445,
    /*O*/ 2840, /*P*/ 3180, /*Q*/ 1340, /*R*/ 1780, /*S*/ 595,  /*T*/ 2000, /*U*/ 2380,
    /*V*/ 355,  /*W*/ 1420, /*X*/ 297,  /*Y*/ 2160, /*Z*/ 265,
};

void Answer(std::uint8_t column, std::string_view text, bool highlighted) {
  MoveCursor(column, 7);
  SetTextColour(highlighted ? kBlue : kLightGrey);
  SetBackColour(highlighted ? kLightGrey : kBlue);
  WriteText(text);
}

// The highlight always sits on " SIM ": moving right only swaps the words.
void DrawStartPicture() {
  Answer(10, " SIM ", true);
  Answer(30, " NAO ", false);
}

void DrawAfterRightPicture() {
  Answer(10, " NAO ", false);
  Answer(30, " SIM ", true);
}

void RiggedSelector() {
  DrawStartPicture();
  FlushKeys();
  do {
    chat.LastKey = ReadKey();  // as read: the arrows' second codes, not lower case
    if (chat.LastKey == pc::kRight)
      DrawAfterRightPicture();
    else if (chat.LastKey == pc::kLeft)
      DrawStartPicture();
  } while (chat.LastKey != pc::kEnter);
}

void Piano() {
  chat.SoundValue = static_cast<std::uint16_t>(ReseedAndDraw(35) + 10);
  chat.NoteCount = 0;
  FlushKeys();
  // No flush between notes: keys typed ahead play one after the other.
  do {
    chat.LastKey = UpperChar(ReadKey());
    if (chat.LastKey >= 'A' && chat.LastKey <= 'Z') {
      ToneOn(kPianoFrequencies[static_cast<std::size_t>(chat.LastKey - 'A')]);
    } else if (chat.NoteCount > 0) {
      --chat.NoteCount;
    }
    Pause(200);
    ToneOff();
    ++chat.NoteCount;
  } while (chat.NoteCount != chat.SoundValue);
}

}  // namespace

void TopicMusic() {
  if (chat.MusicVisited) {
    Say("Conversar sobre musica de novo?", 1000);
    WriteText("Escuta aqui, o ");
    WriteText(chat.UserName);
    Say(", voce nao tem a menor nocao artistica.", 3000);
    Say("Desista!", 2000);
    ClearScreen();
    WriteLine("Escolha outro assunto.");
    return;
  }
  chat.MusicVisited = true;
  ClearScreen();
  Say("OBA, Musica!", 1000);
  Say("Eu adoro musica!", 1500);
  Say("Eu nao sei se voce sabe, mas eu sou um grande musico", 2000);
  WriteLine("Voce gostaria de ouvir uma musica minha?");
  WriteLine();
  RiggedSelector();
  NormalColours();
  WriteLine();
  WriteLine();
  Say("SIM ???", 1000);
  Say("Que bom!", 1000);
  WriteLine("Entao la vou eu. Aperte alguma tecla para voce ouvir");
  WriteLine("uma musica de minha autoria");
  AwaitAnyKey();
  PlayRandomTune();

  WriteLine();
  WriteLine("Que que voce achou?");
  WriteLine("* Escolha:");
  WriteLine();
  SetTextColour(kWhite);
  WriteLine("0 - Otimo");
  WriteLine("1 - Muito otimo");
  WriteLine("2 - Mais otimo ainda");
  SetTextColour(kYellow);
  WriteLine();
  WriteLine("Opcoes [0,1,2] ->");
  WriteLine();
  chat.LastKey = KeyQuestion(RatingKeys);

  WriteLine("Muito obrigado. Eu sabia que voce saberia apreciar minha arte. Agora");
  WriteLine("e a sua vez de tocar. Utilize o proprio teclado. (Aperte so nas letras)");
  Piano();

  WriteLine();
  WriteLine();
  Say("  CHEGA!!!  ", 1500);
  WriteLine();
  Say("E a pior coisa que eu ja ouvi!", 1500);
  WriteLine("Tenha um pouco de auto critica e me diga sinceramente:");
  Say("O que voce achou dessa sua musica.", 3000);
  WriteLine();
  WriteLine("* escolha");
  WriteLine();
  SetTextColour(kWhite);
  WriteLine("0 - A coisa pior do mundo ");
  WriteLine();
  SetTextColour(kYellow);
  WriteLine("Opcoes [0] ->");
  WriteLine();
  // The only grade on offer; anything else gets a rude beep.
  chat.LastKey = KeyQuestion(KeySet::Of("0"), [] { Tone(2000, 100); });

  Say("Concordo. Foi a pior manifestacao sonora que eu ja presenciei.", 3000);
  Say("Voce realmente nao tem o menor senso artistico.", 2000);
  ClearScreen();
  WriteLine("Depois dessa eu quero ate mudar de assunto!");
}

}  // namespace chato
