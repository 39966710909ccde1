#include "app/terminal/window_title.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace chato {
namespace {

// The terminals that keep a title stack (XTWINOPS 22/23) and show OSC 2.
bool KeepsTitles() {
  const char* term = std::getenv("TERM");
  if (!term || !isatty(STDOUT_FILENO)) return false;
  const std::string_view t = term;
  constexpr std::string_view kKin[] = {"xterm", "screen", "tmux", "rxvt",  "alacritty",
                                       "foot",  "kitty",  "vte",  "gnome", "konsole"};
  return std::ranges::any_of(kKin, [t](std::string_view kin) { return t.starts_with(kin); });
}

void Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

ReplayTitle::ReplayTitle() : shown_(KeepsTitles()) {
  // Push the user's title, then show ours.
  if (shown_) Write("\033[22;0t\033]2;chato: repetindo uma conversa (uma tecla assume)\007");
}

ReplayTitle::~ReplayTitle() {
  if (shown_) Write("\033[23;0t");
}

}  // namespace chato
