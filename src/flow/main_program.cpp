// The spine: opening, the topic menu until six topics are done, the closing
// question, one of the two closings and the farewell.
#include <algorithm>

#include "chat/chat_state.h"
#include "console/console.h"
#include "console/procedures.h"
#include "flow/flow.h"
#include "topics/topics.h"

namespace chato {

namespace {

void RunTopic(char key) {
  for (const Topic& topic : kTopics)
    if (topic.key == key) {
      MarkChapter(topic.chapter);
      topic.scene();
    }
}

bool RequiredTopicsDone() {
  return std::all_of(kTopics.begin(), kTopics.end(),
                     [](const Topic& topic) { return !topic.required || chat.*topic.visited; });
}

}  // namespace

void TopicMenu() {
  // The menu never clears the screen: it follows the conversation.
  WriteLine("Sobre o que voce quer conversar?");
  WriteLine();
  WriteLine("0 - Futebol");
  WriteLine("1 - Mulher");
  WriteLine("2 - Comida");
  WriteLine("3 - Musica");
  WriteLine("4 - Piadas");
  WriteText("5 - ");
  SetTextColour(kLightRed);
  WriteLine("Sexo");
  SetTextColour(kYellow);
  WriteLine("6 - Sobre computadores que nao querem trabalhar");
  WriteLine();
  WriteLine("[0,1,2,3,4,5,6]?");
  chat.LastKey = KeyQuestion(MenuKeys);
}

void MainProgram() {
  OpeningScene();
  do {
    TopicMenu();
    RunTopic(chat.LastKey);
  } while (!RequiredTopicsDone());

  ClearScreen();
  MarkChapter("Gostando?");
  WriteText(chat.UserName);
  WriteLine(", voce ta ou nao ta gostando da nossa conversa?");
  chat.LastKey = YesNoQuestion();
  if (chat.LastKey == 'S')
    PraiseQuiz();
  else
    FakeShell();

  MarkChapter("Fim");
  WriteLine("Pronto. Pode mexer agora, mane! Aperte alguma tecla.");
  AwaitAnyKey();
  ReturnToDos();
}

}  // namespace chato
