// The spine: opening, the topic menu until six topics are done, the closing
// question, one of the two closings and the farewell.
#include "console/console.h"
#include "console/procedures.h"
#include "chat/chat_state.h"
#include "flow/flow.h"
#include "topics/topics.h"

namespace chato {

namespace {

void RunTopic(char key) {
  switch (key) {
    case '0': TopicFootball(); break;
    case '1': TopicWomen(); break;
    case '2': TopicFood(); break;
    case '3': TopicMusic(); break;
    case '4': TopicJokes(); break;
    case '5': TopicSex(); break;
    case '6': TopicComputers(); break;
    default: break;
  }
}

// Food is the one topic the computer never insists on.
bool RequiredTopicsDone() {
  return chat.FootballVisited && chat.WomenVisited && chat.JokesVisited && chat.ComputersVisited &&
         chat.MusicVisited && chat.SexVisited;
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
  SetTextColour(12);
  WriteLine("Sexo");
  SetTextColour(14);
  WriteLine("6 - Sobre computadores que nao querem trabalhar");
  WriteLine();
  WriteLine("[0,1,2,3,4,5,6]?");
  chat.LastKey = KeyQuestion(chat.MenuKeys);
}

void MainProgram() {
  OpeningScene();
  do {
    TopicMenu();
    RunTopic(chat.LastKey);
  } while (!RequiredTopicsDone());

  ClearScreen();
  WriteText(chat.UserName);
  WriteLine(", voce ta ou nao ta gostando da nossa conversa?");
  chat.LastKey = YesNoQuestion();
  if (chat.LastKey == 'S')
    PraiseQuiz();
  else
    FakeShell();

  WriteLine("Pronto. Pode mexer agora, mane! Aperte alguma tecla.");
  AwaitAnyKey();
  ReturnToDos();
}

}  // namespace chato
