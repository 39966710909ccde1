#include "platform/terminal/terminfo.h"

#include <curses.h>
#include <fcntl.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>

#include "platform/terminal/terminal.h"

namespace chato {
namespace {

// The most padding a terminfo string may ask for: a slow terminal's clear
// screen takes a few tens of milliseconds.
constexpr std::chrono::milliseconds kMostPadding{1000};

// The entry's string `name`, or null where it has none.
char* StringOf(const char* name) {
  char* s = tigetstr(const_cast<char*>(name));
  // NOLINTNEXTLINE(performance-no-int-to-ptr): terminfo's own "not a string" sentinel
  return s == reinterpret_cast<char*>(-1) ? nullptr : s;
}

// The length of the padding request that `s` starts with ("$<5>",
// "$<2*/>"), or 0.
std::size_t PaddingAt(const char* s) {
  constexpr std::size_t kLongest = 16;
  const std::string_view ahead(s, strnlen(s, kLongest));
  if (ahead.substr(0, 2) != "$<") return 0;
  const std::size_t end = ahead.find('>', 2);
  if (end == std::string_view::npos || end == 2 ||
      ahead.substr(2, end - 2).find_first_not_of("0123456789.*/") != std::string_view::npos)
    return 0;
  return end + 1;
}

// Padding asks for a wait after a string, which ncurses makes by sleeping,
// deaf to signals: an entry asking seconds of it after each cursor move or
// bell would hold the program up for as long, a blank screen. No terminal
// this program can draw on needs it (they keep up, or say so by flow
// control), so it goes from the string, in place. Returns its new length.
std::size_t DropPadding(char* s) {
  char* out = s;
  for (const char* in = s; *in != '\0';) {
    if (const std::size_t n = PaddingAt(in)) {
      in += n;
      continue;
    }
    *out++ = *in++;
  }
  *out = '\0';
  return static_cast<std::size_t>(out - s);
}

// The longest wait, in milliseconds, that padding in `s` asks for.
long LongestPaddingIn(const char* s) {
  long longest = 0;
  for (; *s != '\0'; ++s) {
    if (PaddingAt(s) == 0) continue;
    long ms = 0;
    for (const char* d = s + 2; *d >= '0' && *d <= '9'; ++d) ms = ms * 10 + (*d - '0');
    longest = std::max(longest, ms);
  }
  return longest;
}

}  // namespace

std::string Shortage(int error) {
  switch (error) {
    case EMFILE: return "faltam descritores de arquivo (o limite, ulimit -n, e baixo demais)";
    case ENFILE: return "faltam descritores de arquivo no sistema";
    case ENOMEM: return "falta memoria";
    default: return {};
  }
}

// ncurses only says that it failed, and a terminal type it could not read
// for want of a descriptor is no unknown one.
std::string ShortageNow() {
  const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    close(fd);
    return {};
  }
  return Shortage(errno);
}

std::string Unusable(int fd) {
  int found = 0;
  if (setupterm(nullptr, fd, &found) != OK) {
    const std::string shortage = ShortageNow();
    return shortage.empty() ? "o terminal (TERM) nao e conhecido"
                            : "o terminal nao pode ser aberto: " + shortage;
  }
  const bool places = StringOf("cup") != nullptr;
  // The padding goes once ncurses has the terminal, but it sends a few
  // strings as it takes it, and waits as they ask.
  long waits = 0;
  for (const char* const* name = strnames; *name != nullptr; ++name)
    if (const char* s = StringOf(*name)) waits = std::max(waits, LongestPaddingIn(s));
  del_curterm(cur_term);
  if (!places) return "o terminal (TERM) nao sabe posicionar o cursor";
  if (waits > kMostPadding.count())
    return "o terminal (TERM) pede esperas de " + std::to_string(waits) +
           " ms (padding): nenhum terminal precisa";
  return "";
}

void DropAllPadding() {
  for (const char* const* name = strnames; *name != nullptr; ++name)
    if (char* s = StringOf(*name)) (void)DropPadding(s);
}

std::string Capability(const char* name) {
  const char* s = StringOf(name);
  if (s == nullptr) return "";
  std::string copy(s);
  copy.resize(DropPadding(copy.data()));
  return copy;
}

std::string CursorShapeReset() {
  const std::string se = Capability("Se");
  return se.empty() ? "\x1b[0 q" : se;
}

// Direct colour is used only where both sides say it works: the terminal
// claims it, and the terminfo entry can send it.
bool DirectColourClaimed() {
  const char* colorterm = std::getenv("COLORTERM");
  if (!colorterm) return false;
  const std::string_view c(colorterm);
  return c == "truecolor" || c == "24bit";
}

bool KnownToShapeCursor() {
  const char* term = std::getenv("TERM");
  if (!term) return false;
  const std::string_view t(term);
  constexpr std::string_view kPrefixes[] = {"xterm", "tmux",  "kitty",   "alacritty", "foot",
                                            "vte",   "gnome", "konsole", "wezterm"};
  return std::any_of(std::begin(kPrefixes), std::end(kPrefixes),
                     [t](std::string_view prefix) { return t.substr(0, prefix.size()) == prefix; });
}

}  // namespace chato
