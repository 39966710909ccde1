// The terminal edition's command line and environment settings.
#pragma once

#include <string>
#include <vector>

#include "platform/terminal/palette.h"
#include "platform/terminal/terminal.h"

namespace chato {

struct Options {
  bool mute = false;
  BlinkMode blink = BlinkMode::kSoft;
  Palette palette = Palette::kPc;
  std::vector<std::string> words;
  std::string record_file;    // --record FILE: where the conversation is kept
  std::string replay_source;  // --replay FILE|LINK: what it replays first
  std::string subtitles;      // --subtitles=LANG: the captions' language, a built-in catalogue
};

// Returns -1 to go on, or the exit code to end with (after --help or
// --version, or having said what is wrong).
int ParseOptions(int argc, char** argv, Options& options);

}  // namespace chato
