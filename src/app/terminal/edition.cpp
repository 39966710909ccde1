#include "app/terminal/edition.h"

#include <unistd.h>

#include <cstdio>
#include <memory>

#include "platform/audio/speaker.h"
#include "platform/host/host_services.h"
#include "platform/sdl/sound_card.h"
#include "platform/terminal/real_platform.h"

namespace chato {

int TerminalEdition::Run(const Program& program) const {
  ReopenClosedStandardDescriptors();
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fputs("chato: precisa de um terminal (a entrada e a saida padrao nao sao um terminal)\n", stderr);
    return 2;
  }
  std::string error;
  if (!RealPlatform::InstallSignalHandlers(&error)) {
    std::fprintf(stderr, "chato: %s\n", error.c_str());
    return 2;
  }
  // The terminal first: it is set up while the program has one thread.
  Terminal terminal(settings_.blink, settings_.palette);
  if (!terminal.Open(error)) {
    std::fputs(TakeIgnoredSettings().c_str(), stderr);
    std::fprintf(stderr, "chato: %s\n", error.c_str());
    return 2;
  }
  std::unique_ptr<Speaker> speaker;
  if (!settings_.mute) speaker = OpenSoundCard();
  if (!speaker) speaker = std::make_unique<SilentSpeaker>();
  int code = 0;
  {
    RealPlatform platform(terminal, *speaker, settings_.words);
    if (settings_.subtitles) platform.ShowSubtitles(*settings_.subtitles);
    code = program(platform, &error);
  }
  // The one way back: silence, then the terminal as the user had it, then
  // the sound device, which a stuck sound server may never let go of. A
  // terminal that stopped reading gets the last output when it reads again;
  // a further signal meanwhile leaves without it.
  speaker->Stop();
  const int endings = RealPlatform::EndingSignals();
  terminal.Close([endings] { return RealPlatform::EndingSignals() != endings; });
  std::fputs(TakeIgnoredSettings().c_str(), stderr);
  if (!error.empty()) std::fprintf(stderr, "chato: %s\n", error.c_str());
  if (!speaker->Finish()) {
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(code);
  }
  return code;
}

}  // namespace chato
