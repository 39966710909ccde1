// Every edition starts the program here, so a run is the same run
// whatever the platform: a fresh state, the script, one exit code.
#include <exception>

#include "chat/chat_state.h"
#include "console/console.h"
#include "flow/flow.h"

namespace chato {

int RunChato(Platform& platform, std::string* failure) {
  chat = ChatState{};  // every run starts from nothing, like a fresh start of the PC
  AttachConsole(platform);
  platform.Resync();  // a platform that ran before: its last timeline is over
  try {
    MainProgram();
  } catch (const ProgramExit& exit) {
    return exit.code;
  } catch (const std::exception& e) {
    if (failure) *failure = e.what();
    return 1;
  }
  return 0;
}

}  // namespace chato
