// The terminal edition's command line: its options and the word. The help
// names the environment's settings too, but each is read where it is used
// (the terminal, the sound card, the host's services), not here.
#pragma once

#include <cstdint>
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
  std::string record_file;               // --record FILE: where the conversation is kept
  std::string replay_source;             // --replay FILE|LINK: what it replays first
  std::uint32_t replay_speed = 1;        // --speed=N: the replay N times as fast
  std::uint32_t idle_limit_seconds = 0;  // --idle-limit=S: no wait for a key in it longer (0: none)
  std::string subtitles;                 // --subtitles=LANG: the captions' language, a built-in catalogue
};

// Returns -1 to go on, or the exit code to end with (after --help or
// --version, or having said what is wrong).
int ParseOptions(int argc, char** argv, Options& options);

}  // namespace chato
