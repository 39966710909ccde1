// Topic 2: food. The one topic the computer does not insist on.
#include "chat/chat_state.h"
#include "console/console.h"
#include "console/procedures.h"
#include "topics/topics.h"

namespace chato {

// Turns the subject down, with chat.FoodVisited, set before the refusal, choosing the shorter
// reply on later visits.
void TopicFood() {
  if (chat.FoodVisited) {
    Say("Ja disse que nao to afim de falar sobre comida, cacete!", 3000);
    ClearScreen();
    return;
  }
  chat.FoodVisited = true;
  Say("Nao to afim de falar sobre comida!", 1500);
  chat.Choice = static_cast<std::int16_t>(DrawNext(5));
  // Draws run from 0 to 4: 0, 1 and 2 add the scolding, 3 and 4 skip it.
  if (chat.Choice <= 2) {
    Say("Onde ja se viu falar de comida com um computador!!!", 2000);
    Say("Voce ja viu computador comer, meu filho?", 2000);
    Say("Parece que e moco!", 1000);
    Say("Escolhe outro assunto ai.", 2000);
  }
  ClearScreen();
}

}  // namespace chato
