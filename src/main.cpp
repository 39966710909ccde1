// chato: the grumpy computer that would rather chat than work.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sdl/sound_card.h"
#include "console/console.h"
#include "platform/audio/speaker.h"
#include "platform/terminal/real_platform.h"
#include "platform/terminal/terminal.h"
#include "flow/flow.h"

#ifndef CHATO_VERSION
#define CHATO_VERSION "0"
#endif

namespace {

constexpr const char* kHelp =
    "Uso: chato [OPCAO]... [PALAVRA]\n"
    "O computador chato: hoje ele nao esta afim de trabalhar, esta afim de conversar.\n"
    "\n"
    "  --mute                   sem som: nada de alto-falante\n"
    "  --blink=soft|native|off  como o texto piscante pisca: redesenhado pelo\n"
    "                           programa (soft, o normal), pelo proprio terminal\n"
    "                           (native) ou nao pisca (off)\n"
    "  --help                   mostra esta ajuda e sai\n"
    "  --version                mostra a versao e sai\n"
    "\n"
    "PALAVRA: NODISK (em maiusculas ou minusculas) deixa os drives de disquete\n"
    "em paz durante o chilique do computador.\n"
    "\n"
    "Ctrl+C interrompe o programa (codigo de saida 255).\n"
    "Codigos de saida: 0 fim normal, 255 interrompido, 2 erro de uso ou sem terminal.\n";

struct Options {
  bool mute = false;
  chato::BlinkMode blink = chato::BlinkMode::kSoft;
  std::vector<std::string> words;
};

// Returns -1 to go on, or the exit code to end with.
int ParseOptions(int argc, char** argv, Options& options) {
  // Set by "--": from then on even "--mute" is kept as a word.
  bool only_words = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg(argv[i]);
    // The size test comes before arg[0], which an empty argument does not have. An empty argument
    // and a lone "-" therefore both count as words.
    if (only_words || arg.size() < 2 || arg[0] != '-') {
      options.words.emplace_back(arg);
    } else if (arg == "--") {
      only_words = true;
    } else if (arg == "--help") {
      // Arguments are taken left to right and this ends the loop, so "--help --bogus" prints the
      // help and returns 0, while "--bogus --help" returns 2.
      std::fputs(kHelp, stdout);
      return 0;
    } else if (arg == "--version") {
      std::printf("chato %s\n", CHATO_VERSION);
      return 0;
    } else if (arg == "--mute") {
      options.mute = true;
    } else if (arg == "--blink=soft") {
      options.blink = chato::BlinkMode::kSoft;
    } else if (arg == "--blink=native") {
      options.blink = chato::BlinkMode::kNative;
    } else if (arg == "--blink=off") {
      options.blink = chato::BlinkMode::kOff;
    } else {
      std::fprintf(stderr, "chato: opcao desconhecida: %s\nExperimente 'chato --help'.\n", argv[i]);
      return 2;
    }
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  // Help, version and usage errors end here, ahead of the terminal check, so the help can still be
  // piped.
  if (const int code = ParseOptions(argc, argv, options); code >= 0) return code;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fputs("chato: precisa de um terminal (a entrada e a saida padrao nao sao um terminal)\n", stderr);
    return 2;
  }

  chato::RealPlatform::InstallSignalHandlers();
  std::unique_ptr<chato::Speaker> speaker;
  // The pointer stays null both with --mute and when OpenSoundCard gives nothing; the next line
  // covers either case, so the code below dereferences it unchecked.
  if (!options.mute) speaker = chato::OpenSoundCard();
  if (!speaker) speaker = std::make_unique<chato::SilentSpeaker>();

  chato::Terminal terminal(options.blink);
  std::string error;
  if (!terminal.Open(error)) {
    speaker->Stop();
    std::fprintf(stderr, "chato: %s\n", error.c_str());
    return 2;
  }
  int code = 0;
  {
    // Built on terminal and *speaker, so the inner block ends its life before either of them is
    // shut down below.
    chato::RealPlatform platform(terminal, *speaker, options.words);
    chato::AttachConsole(platform);
    try {
      chato::MainProgram();
    } catch (const chato::ProgramExit& exit) {
      // A ProgramExit is a chosen end, not a failure: error is left alone and only the exit code
      // changes.
      code = exit.code;
    } catch (const std::exception& e) {
      // Copied, because the exception is gone once the handler ends and the text is printed only
      // after the terminal is closed.
      error = e.what();
      code = 1;
    }
  }
  // The one way back: silence, then the terminal as the user had it, then
  // the sound device, which a stuck sound server may never let go of.
  speaker->Stop();
  terminal.Close();
  if (!error.empty()) std::fprintf(stderr, "chato: %s\n", error.c_str());
  if (!speaker->Finish()) {
    // _exit skips destructors, atexit handlers and the flushing of stdio, so whatever is still
    // buffered has to be written out first.
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(code);
  }
  return code;
}
