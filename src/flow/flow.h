// The conversation's spine: the one way to run the program, the main loop
// with its menu, the opening and the closings.
#pragma once

#include <string>

#include "console/platform.h"

namespace chato {

// Runs the program once on `platform`, from a fresh chat state, and
// returns its exit code: the one it ended with, or 1 where something
// failed underneath (then `failure`, if given, says what).
int RunChato(Platform& platform, std::string* failure = nullptr);

void MainProgram();
void TopicMenu();
void OpeningScene();
void PraiseQuiz();
void FakeShell();

}  // namespace chato
