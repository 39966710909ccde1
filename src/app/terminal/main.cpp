// chato: the grumpy computer that would rather chat than work.
#include <optional>
#include <string>

#include "app/terminal/edition.h"
#include "app/terminal/options.h"
#include "app/terminal/record_files.h"
#include "app/terminal/window_title.h"
#include "console/catalogue.h"
#include "flow/flow.h"
#include "record/recording_platform.h"

int main(int argc, char** argv) {
  chato::Options options;
  if (const int code = chato::ParseOptions(argc, argv, options); code >= 0) return code;
  // A record is read, and the file to record into claimed, before anything
  // starts, so a bad one is refused alone and nothing is written yet.
  std::optional<chato::ReplaySource> replay;
  if (!options.replay_source.empty())
    if (const int code = chato::ReadReplaySource(options.replay_source, replay); code >= 0) return code;
  chato::RecordFile record_file;
  if (!options.record_file.empty())
    if (const int code = record_file.Claim(options.record_file); code >= 0) return code;
  // A link shared with subtitles opens with them, as it does in the page;
  // the command line's choice wins, and a language there is none of is
  // no reason to refuse the replay.
  const std::string& language = !options.subtitles.empty() || !replay ? options.subtitles : replay->subtitles;
  chato::TerminalEdition edition({options.blink, options.palette, options.mute, options.words,
                                  language.empty() ? nullptr : chato::BuiltInCatalogue(language)});
  std::optional<chato::ReplayTitle> title;
  if (replay) title.emplace();
  return edition.Run([&](chato::Platform& platform, std::string* error) {
    if (!replay && !record_file.Claimed()) return chato::RunChato(platform, error);
    chato::RecordingPlatform shared(platform, chato::SteadyMilliseconds);
    if (replay) shared.Replay(std::move(replay->record), std::uint64_t{replay->start_seconds} * 1000);
    shared.SetSpeed(options.replay_speed);
    shared.SetIdleLimit(std::uint64_t{options.idle_limit_seconds} * 1000);
    if (record_file.Claimed())
      shared.RecordInto([&record_file](const chato::RecordWriter& writer) { record_file.Save(writer); });
    const int code = chato::RunChato(shared, error);
    if (error->empty()) *error = record_file.WriteError();
    return code;
  });
}
