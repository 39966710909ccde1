// The conversation's spine: the entry, the menu, the opening and the closings.
#pragma once

namespace chato {

void MainProgram();
void TopicMenu();
void OpeningScene();
void PraiseQuiz();
void FakeShell();

}  // namespace chato
