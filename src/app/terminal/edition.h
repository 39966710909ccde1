// The terminal edition put together: the terminal, the speaker and the
// platform over them, opened in the order a start needs and given back in
// the one order that leaves the user's terminal as it was.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "console/catalogue.h"
#include "console/platform.h"
#include "platform/terminal/palette.h"
#include "platform/terminal/terminal.h"

namespace chato {

struct EditionSettings {
  BlinkMode blink = BlinkMode::kSoft;
  Palette palette = Palette::kPc;
  bool mute = false;
  std::vector<std::string> words;        // the program's command line
  const Catalogue* subtitles = nullptr;  // --subtitles: the catalogue, if any
};

class TerminalEdition {
 public:
  explicit TerminalEdition(EditionSettings settings) : settings_(std::move(settings)) {}

  // The program: it runs on the platform to its end and returns the exit
  // status, with what went wrong, if anything, in `error`.
  using Program = std::function<int(Platform& platform, std::string* error)>;

  // The whole run: standard input and output checked for a terminal, the
  // signal handlers, the terminal (while the program has one thread), the
  // sound card or a silent speaker, the program to its end, and then the
  // way back: silence, the terminal as the user had it, the settings
  // ignored and the program's error if any, the sound device. Returns the exit status; where the
  // device will not let go, leaves through _exit with it instead.
  int Run(const Program& program) const;

 private:
  EditionSettings settings_;
};

}  // namespace chato
