// chato: the grumpy computer that would rather chat than work.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/terminal/options.h"
#include "app/terminal/sharing.h"
#include "flow/flow.h"
#include "platform/audio/speaker.h"
#include "platform/host/host_services.h"
#include "platform/sdl/sound_card.h"
#include "platform/terminal/real_platform.h"
#include "platform/terminal/terminal.h"

int main(int argc, char** argv) {
  chato::Options options;
  if (const int code = chato::ParseOptions(argc, argv, options); code >= 0) return code;
  if (!chato::CheckEnvironment()) return 2;
  chato::Sharing sharing;
  if (const int code = sharing.Prepare(options.replay_source, options.record_file); code >= 0) return code;
  chato::ReopenClosedStandardDescriptors();
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fputs("chato: precisa de um terminal (a entrada e a saida padrao nao sao um terminal)\n", stderr);
    return 2;
  }

  std::string error;
  if (!chato::RealPlatform::InstallSignalHandlers(&error)) {
    std::fprintf(stderr, "chato: %s\n", error.c_str());
    return 2;
  }
  // The terminal first: it is set up while the program has one thread.
  chato::Terminal terminal(options.blink, options.palette);
  if (!terminal.Open(error)) {
    std::fprintf(stderr, "chato: %s\n", error.c_str());
    return 2;
  }
  std::unique_ptr<chato::Speaker> speaker;
  if (!options.mute) speaker = chato::OpenSoundCard();
  if (!speaker) speaker = std::make_unique<chato::SilentSpeaker>();
  int code = 0;
  {
    chato::RealPlatform platform(terminal, *speaker, options.words);
    chato::RecordingPlatform shared(platform, chato::SteadyMilliseconds);
    if (sharing.Active()) sharing.Attach(shared);
    code = chato::RunChato(sharing.Active() ? static_cast<chato::Platform&>(shared) : platform, &error);
  }
  // The one way back: silence, then the terminal as the user had it, then
  // the sound device, which a stuck sound server may never let go of. A
  // terminal that stopped reading gets the last output when it reads again;
  // a further signal meanwhile leaves without it.
  speaker->Stop();
  const int endings = chato::RealPlatform::EndingSignals();
  terminal.Close([endings] { return chato::RealPlatform::EndingSignals() != endings; });
  if (!error.empty()) std::fprintf(stderr, "chato: %s\n", error.c_str());
  if (!sharing.WriteError().empty()) std::fprintf(stderr, "chato: %s\n", sharing.WriteError().c_str());
  if (!speaker->Finish()) {
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(code);
  }
  return code;
}
