// chato: the grumpy computer that would rather chat than work.
#include <string>

#include "app/terminal/options.h"
#include "app/terminal/sharing.h"
#include "console/catalogue.h"
#include "console/recording_platform.h"
#include "flow/flow.h"
#include "platform/terminal/edition.h"

int main(int argc, char** argv) {
  chato::Options options;
  if (const int code = chato::ParseOptions(argc, argv, options); code >= 0) return code;
  // A record is read before anything starts, so a bad one is refused alone.
  chato::Sharing sharing;
  if (const int code = sharing.Prepare(options.replay_source, options.record_file); code >= 0) return code;
  chato::TerminalEdition edition(
      {options.blink, options.palette, options.mute, options.words,
       options.subtitles.empty() ? nullptr : chato::BuiltInCatalogue(options.subtitles)});
  return edition.Run([&sharing](chato::Platform& platform, std::string* error) {
    if (!sharing.Active()) return chato::RunChato(platform, error);
    chato::RecordingPlatform shared(platform, chato::SteadyMilliseconds);
    sharing.Attach(shared);
    const int code = chato::RunChato(shared, error);
    if (error->empty()) *error = sharing.WriteError();
    return code;
  });
}
