// Topic 6: computers that won't work. A yes gets a tantrum; a no gets the
// whole conversation started over.
#include "chat/chat_state.h"
#include "console/console.h"
#include "console/procedures.h"
#include "topics/topics.h"

namespace chato {
namespace {

// Fetched afresh at each use, as the word can only be read, never kept.
bool NoDisk() { return UpperText(ProgramArgument(1)) == "NODISK"; }

void Tantrum() {
  Tone(1500, 1000);
  SetTextColour(kBlink | kWhite);
  SetBackColour(kRed);
  WriteLine();
  // 77 columns wide: columns 78-80 keep whatever colours they had.
  WriteLine("                                                                             ");
  WriteLine("                          VOCE ME DEIXOU IRRITADO!                           ");
  WriteLine("                                                                             ");
  Pause(3000);
  WriteLine();

  ToneOn(3000);  // one tone through every pass
  // Ten passes, nine flashes: backgrounds 2 to 10 (the adapter shows 8 to
  // 10 as their dark halves, green to cyan).
  for (int pass = 1; pass <= 10; ++pass) {
    if (!NoDisk()) QueryDriveSize(1);
    if (!NoDisk()) QueryDriveSize(2);
    if (pass > 1) {
      SetBackColour(static_cast<Colour>(pass));
      ClearScreen();
      if (NoDisk()) Pause(200);
    }
  }
  NormalColours();
  ClearScreen();
  ToneOff();

  Say("Isso e pra voce ficar esperto!", 1500);
  Say("Da proxima vez eu me formato!", 2000);
}

void StartOver() {
  WriteLine("Bom neste caso vou poder ficar o resto do");
  Say("dia jogando conversa fora sem me preocupar!", 4000);
  Say("TIVE UMA IDEIA!", 1500);
  Say("Vamos comecar tudo de novo!", 2000);
  WriteLine("Que que voce acha? Aperte qualquer tecla para comecarmos.");
  AwaitAnyKey();
  ClearScreen();
  for (const Topic& topic : kTopics) chat.*topic.visited = false;
}

}  // namespace

void TopicComputers() {
  if (chat.ComputersVisited) {
    Say("Denovo?", 1500);
    ClearScreen();
    return;
  }
  chat.ComputersVisited = true;
  WriteLine("Voce tem alguma coisa contra computadores que nao querem trabalhar?");
  chat.LastKey = YesNoQuestion();
  if (chat.LastKey == 'S')
    Tantrum();
  else
    StartOver();
}

}  // namespace chato
