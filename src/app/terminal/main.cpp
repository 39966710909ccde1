// chato: the grumpy computer that would rather chat than work.
#include <string>

#include "app/terminal/options.h"
#include "flow/flow.h"
#include "platform/terminal/edition.h"

int main(int argc, char** argv) {
  chato::Options options;
  if (const int code = chato::ParseOptions(argc, argv, options); code >= 0) return code;
  chato::TerminalEdition edition({options.blink, options.palette, options.mute, options.words});
  return edition.Run(
      [](chato::Platform& platform, std::string* error) { return chato::RunChato(platform, error); });
}
