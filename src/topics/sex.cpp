// Topic 5: sex. Every visit sets off the alarm.
#include <cstdint>

#include "chat/chat_state.h"
#include "console/console.h"
#include "console/procedures.h"
#include "topics/topics.h"

namespace chato {

void AlarmScreen() {
  SetCursorVisible(false);
  SetTextColour(kBlink | kYellow);
  SetBackColour(kRed);
  ClearScreen();
  WriteCentered(12, " TARADO!!! ");
  // The siren: 10 Hz per millisecond between 400 and 2100 Hz. It starts
  // where the last alarm stopped (at 0 Hz, falling, the first time), and
  // the signed frequency reaches the speaker as unsigned: -10 is 65526 Hz.
  do {
    ToneOn(static_cast<std::uint16_t>(chat.SirenFrequency));
    Pause(1);
    chat.SirenFrequency = static_cast<std::int16_t>(chat.SirenFrequency + (chat.SirenRising ? 10 : -10));
    if (chat.SirenFrequency >= 2100) chat.SirenRising = false;
    if (chat.SirenFrequency <= 400) chat.SirenRising = true;
  } while (!KeyWaiting());  // the key stays queued; the menu's flush takes it
  NormalColours();
  ClearScreen();
  ToneOff();
  SetCursorVisible(true);
}

void TopicSex() {
  FlushKeys();
  AlarmScreen();
  chat.SexVisited = true;
  WriteLine("Escolha outro assunto, seu pervertido:");
}

}  // namespace chato
