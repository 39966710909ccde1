#include "platform/terminal/terminal.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/cp850.h"
#include "platform/host/host_services.h"

namespace chato {
namespace {

SCREEN* g_screen = nullptr;

// The most of a window ncurses is told of: the screen takes 80x25 of it, in
// the corner, and ncurses erases the rest. Any size a window claims (any
// process on the terminal can say 65535x65535) would be allocated, cell by
// cell, several times over; past this the rest of the window is left alone.
constexpr int kMostRows = 200;
constexpr int kMostColumns = 512;

// The most colours and pairs a terminfo entry is believed: a direct-colour
// terminal's 2^24 colours, and as many pairs as any entry has.
constexpr int kMostColours = 1 << 24;
constexpr int kMostPairs = 1 << 16;

// PC colour numbers put blue in bit 0 and red in bit 2; ANSI the other way.
int AnsiColour(int pc) { return (pc & 0b1010) | ((pc & 1) << 2) | ((pc >> 2) & 1); }

// Direct colour is used only where both sides say it works: the terminal
// claims it, and the terminfo entry can send it.
bool DirectColourClaimed() {
  const char* colorterm = std::getenv("COLORTERM");
  if (!colorterm) return false;
  const std::string_view c(colorterm);
  return c == "truecolor" || c == "24bit";
}

// The words of the message a window too small for the screen shows, naming
// its size, wrapped to `width` and centred in it.
std::vector<std::string> TooSmallLines(int width, int window_width, int window_height) {
  char text[128];
  std::snprintf(text, sizeof text, "Aumente a janela para pelo menos %dx%d (agora %dx%d).", Screen::kColumns,
                Screen::kRows - 1, window_width, window_height);
  std::vector<std::string> wrapped;
  std::string line;
  for (const char* word = std::strtok(text, " "); word; word = std::strtok(nullptr, " ")) {
    if (!line.empty() && static_cast<int>(line.size() + 1 + std::strlen(word)) > width) {
      wrapped.push_back(line);
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
  }
  wrapped.push_back(line);
  return wrapped;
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

bool CodesetIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// A locale this system does not have is ignored, said once for the
// variable that named it; the categories it does not name are taken.
void TakeKnownLocales() {
  constexpr std::pair<int, const char*> kCategories[] = {
      {LC_CTYPE, "LC_CTYPE"},     {LC_NUMERIC, "LC_NUMERIC"},   {LC_TIME, "LC_TIME"},
      {LC_COLLATE, "LC_COLLATE"}, {LC_MONETARY, "LC_MONETARY"}, {LC_MESSAGES, "LC_MESSAGES"}};
  for (const auto& [category, own] : kCategories) {
    if (std::setlocale(category, "")) continue;
    const char* name = "LANG";
    for (const char* v : {"LC_ALL", own})
      if (const char* set = std::getenv(v); set && *set) {
        name = v;
        break;
      }
    const char* value = std::getenv(name);
    NoteIgnoredSetting(name, value ? value : "", "nao e uma localidade deste sistema");
  }
}

// The terminal's character set is the locale's: UTF-8, or an older one
// such as Latin-1, which ncursesw then writes. No locale at all (plain C
// or POSIX, as in containers and bare SSH sessions) says nothing about the
// terminal, and today's terminals speak UTF-8: there the glyphs go out in
// UTF-8, as they always have.
bool FollowLocale() {
  if (!std::setlocale(LC_ALL, "")) TakeKnownLocales();
  if (CodesetIsUtf8()) return true;
  const char* ctype = std::setlocale(LC_CTYPE, nullptr);
  const bool unset = ctype && (std::strcmp(ctype, "C") == 0 || std::strcmp(ctype, "POSIX") == 0);
  if (unset && !std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "en_US.UTF-8");
  return CodesetIsUtf8();
}

// A glyph the locale's character set can carry in one cell.
bool Shows(wchar_t glyph) {
  char bytes[MB_LEN_MAX];
  std::mbstate_t state{};
  return std::wcrtomb(bytes, glyph, &state) != static_cast<std::size_t>(-1) && wcwidth(glyph) == 1;
}

// The most padding a terminfo string may ask for: a slow terminal's clear
// screen takes a few tens of milliseconds.
constexpr std::chrono::milliseconds kMostPadding{1000};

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

// Every standard string of the terminal's entry, where ncurses reads them.
void DropAllPadding() {
  for (const char* const* name = strnames; *name != nullptr; ++name) {
    char* s = tigetstr(const_cast<char*>(*name));
    // NOLINTNEXTLINE(performance-no-int-to-ptr): terminfo's own "not a string" sentinel
    if (s != nullptr && s != reinterpret_cast<char*>(-1)) (void)DropPadding(s);
  }
}

// What the system lacks right now that opening a file needs: ncurses only
// says that it failed, and a terminal type it could not read for want of a
// descriptor is no unknown one.
std::string ShortageNow() {
  const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    close(fd);
    return {};
  }
  return Shortage(errno);
}

// Why the terminal cannot be drawn on, or "": terminfo does not know it,
// or it cannot place the cursor (TERM=dumb), so nothing would ever show.
std::string Unusable(int fd) {
  int found = 0;
  if (setupterm(nullptr, fd, &found) != OK) {
    const std::string shortage = ShortageNow();
    return shortage.empty() ? "o terminal (TERM) nao e conhecido"
                            : "o terminal nao pode ser aberto: " + shortage;
  }
  const char* cup = tigetstr(const_cast<char*>("cup"));
  // NOLINTNEXTLINE(performance-no-int-to-ptr): terminfo's own "not a string" sentinel
  const bool places = cup != nullptr && cup != reinterpret_cast<char*>(-1);
  // The padding goes once ncurses has the terminal, but it sends a few
  // strings as it takes it, and waits as they ask.
  long waits = 0;
  for (const char* const* name = strnames; *name != nullptr; ++name) {
    const char* s = tigetstr(const_cast<char*>(*name));
    // NOLINTNEXTLINE(performance-no-int-to-ptr): terminfo's own "not a string" sentinel
    if (s != nullptr && s != reinterpret_cast<char*>(-1)) waits = std::max(waits, LongestPaddingIn(s));
  }
  del_curterm(cur_term);
  if (!places) return "o terminal (TERM) nao sabe posicionar o cursor";
  if (waits > kMostPadding.count())
    return "o terminal (TERM) pede esperas de " + std::to_string(waits) +
           " ms (padding): nenhum terminal precisa";
  return "";
}

// Whether standard input and output are two different terminals.
bool SeparateTerminals() {
  struct stat in {};
  struct stat out {};
  return fstat(STDIN_FILENO, &in) == 0 && fstat(STDOUT_FILENO, &out) == 0 && S_ISCHR(in.st_mode) &&
         S_ISCHR(out.st_mode) && in.st_rdev != out.st_rdev;
}

// What ncurses changed from `before` to `after`, done to `modes` too: the
// input terminal gets the raw mode ncurses gave the output one.
void ChangeLikewise(const termios& before, const termios& after, termios& modes) {
  auto like = [](tcflag_t was, tcflag_t now, tcflag_t flags) {
    return (flags & ~(was & ~now)) | (now & ~was);
  };
  modes.c_iflag = like(before.c_iflag, after.c_iflag, modes.c_iflag);
  modes.c_lflag = like(before.c_lflag, after.c_lflag, modes.c_lflag);
  modes.c_cc[VMIN] = after.c_cc[VMIN];
  modes.c_cc[VTIME] = after.c_cc[VTIME];
}

// What a crash gives back, made ready while the terminal is ours: the
// handler can only write bytes and set modes.
struct CrashRestore {
  volatile sig_atomic_t armed = 0;
  int tty_fd = -1;
  std::array<char, 256> reset{};
  std::size_t length = 0;
  bool have_in = false;
  bool have_out = false;
  termios in{};
  termios out{};
};
CrashRestore g_crash;

constexpr std::array kCrashSignals{SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};

void OnCrash(int sig) {
  if (g_crash.armed) {
    g_crash.armed = 0;
    // What the terminal has not taken yet could end in half an escape
    // sequence, which would swallow the reset.
    (void)tcflush(g_crash.tty_fd, TCOFLUSH);
    const char* next = g_crash.reset.data();
    std::size_t left = g_crash.length;
    while (left > 0) {
      const ssize_t n = write(g_crash.tty_fd, next, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      next += n;
      left -= static_cast<std::size_t>(n);
    }
    if (g_crash.have_in) (void)tcsetattr(STDIN_FILENO, TCSANOW, &g_crash.in);
    if (g_crash.have_out) (void)tcsetattr(STDOUT_FILENO, TCSANOW, &g_crash.out);
  }
  // The default action is back (SA_RESETHAND): the signal, raised again,
  // ends the program as it would have, with its status and its core dump.
  (void)raise(sig);
}

// A string capability, or "" where the terminal has none; without padding,
// which a terminal would show as text.
std::string Capability(const char* name) {
  const char* s = tigetstr(const_cast<char*>(name));
  // NOLINTNEXTLINE(performance-no-int-to-ptr): terminfo's own "not a string" sentinel
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return "";
  std::string copy(s);
  copy.resize(DropPadding(copy.data()));
  return copy;
}

}  // namespace

void Terminal::CatchCrashes() {
  // A stack of its own, so that a stack overflow's SIGSEGV is caught too.
  static std::array<char, std::size_t{64} * 1024> crash_stack;
  stack_t current{};
  if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
    stack_t ours{};
    ours.ss_sp = crash_stack.data();
    ours.ss_size = crash_stack.size();
    (void)sigaltstack(&ours, nullptr);
  }
  struct sigaction sa {};
  sa.sa_handler = OnCrash;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESETHAND | SA_ONSTACK;
  for (int sig : kCrashSignals) sigaction(sig, &sa, nullptr);
}

void Terminal::ArmCrashRestore() {
  g_crash.armed = 0;
  std::string reset = Capability("sgr0");
  if (shaped_cursor_) {
    const std::string se = Capability("Se");
    reset += se.empty() ? "\x1b[0 q" : se;
  }
  reset += Capability("cnorm");
  // ncurses set the scroll margins to the rows it was told: the whole window
  // gets them back, inside our screen (setting them homes the cursor).
  if (const std::string csr = Capability("csr"); !csr.empty() && window_rows_ > LINES)
    reset += tiparm(csr.c_str(), 0, window_rows_ - 1);
  reset += Capability("rmcup");
  if (reset.size() > g_crash.reset.size()) reset.clear();  // no terminal needs that much: a broken entry
  std::copy(reset.begin(), reset.end(), g_crash.reset.begin());
  g_crash.length = reset.size();
  g_crash.tty_fd = tty_fd_ >= 0 ? tty_fd_ : STDOUT_FILENO;
  g_crash.have_in = have_in_modes_;
  g_crash.in = shell_in_;
  g_crash.have_out = have_out_modes_;
  g_crash.out = shell_out_;
  g_crash.armed = 1;
}

std::string Shortage(int error) {
  switch (error) {
    case EMFILE: return "faltam descritores de arquivo (o limite, ulimit -n, e baixo demais)";
    case ENFILE: return "faltam descritores de arquivo no sistema";
    case ENOMEM: return "falta memoria";
    default: return {};
  }
}

bool Terminal::Open(std::string& error) {
  utf8_ = FollowLocale();
  for (int code = 0; code < 256; ++code) {
    const auto c = static_cast<std::uint8_t>(code);
    const auto glyph = static_cast<wchar_t>(Cp850Glyph(c));
    glyphs_[c] = utf8_ || Shows(glyph) ? glyph : static_cast<wchar_t>(Cp850Ascii(c));
  }
  have_in_modes_ = tcgetattr(STDIN_FILENO, &shell_in_) == 0;
  separate_ = SeparateTerminals();
  have_out_modes_ = separate_ && tcgetattr(STDOUT_FILENO, &shell_out_) == 0;
  // ncurses gets a descriptor of its own for the terminal, which becomes our
  // pipe once it has set the terminal up (see OpenOutput).
  const int curses_fd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  curses_out_ = curses_fd < 0 ? nullptr : fdopen(curses_fd, "w");
  if (!curses_out_) {
    const std::string shortage = Shortage(errno);
    if (curses_fd >= 0) close(curses_fd);
    error = "o terminal nao pode ser aberto" + (shortage.empty() ? "" : ": " + shortage);
    return false;
  }
  // Asked before ncurses takes over: a failed newterm cannot be undone
  // without leaving memory behind.
  if (std::string refused = Unusable(fileno(curses_out_)); !refused.empty()) {
    std::fclose(curses_out_);
    curses_out_ = nullptr;
    error = std::move(refused);
    return false;
  }
  // ncurses takes the size from these variables over the window's own; the
  // user's values come back once it has read them.
  (void)ReadWindowSize();
  std::optional<std::string> user_rows;
  std::optional<std::string> user_columns;
  if (const char* v = std::getenv("LINES")) user_rows = v;
  if (const char* v = std::getenv("COLUMNS")) user_columns = v;
  setenv("LINES", std::to_string(ToldRows()).c_str(), 1);
  setenv("COLUMNS", std::to_string(ToldColumns()).c_str(), 1);
  // ncurses only writes (the key decoder reads the input, and owns the
  // escape delay): it is given stdin for its modes, never to read from.
  g_screen = newterm(nullptr, curses_out_, stdin);
  for (const auto& [name, value] : {std::pair{"LINES", &user_rows}, std::pair{"COLUMNS", &user_columns}}) {
    if (*value)
      setenv(name, (*value)->c_str(), 1);
    else
      unsetenv(name);
  }
  if (!g_screen) {
    // The type was read a moment ago: what failed is the system's.
    const std::string shortage = ShortageNow();
    std::fclose(curses_out_);
    curses_out_ = nullptr;
    error = "o terminal nao pode ser preparado: " + (shortage.empty() ? Shortage(ENOMEM) : shortage);
    return false;
  }
  set_term(g_screen);
  DropAllPadding();
  open_ = true;
  suspended_ = gone_ = update_deferred_ = false;
  raw();   // Ctrl+C, Ctrl+S and Ctrl+Q arrive as keys; the decoder turns Ctrl+C into a break
  nonl();  // Enter is 13
  noecho();
  typeahead(-1);  // ncurses never reads, so it must not cut a redraw short for keys
  intrflush(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  // The modes the program runs in, to put back after a stop. ncurses set
  // them on the terminal it writes to; keys come from standard input.
  if (separate_) {
    if (have_out_modes_) have_out_modes_ = tcgetattr(STDOUT_FILENO, &program_out_) == 0;
    program_in_ = shell_in_;
    if (have_out_modes_) ChangeLikewise(shell_out_, program_out_, program_in_);
  } else if (have_in_modes_) {
    have_in_modes_ = tcgetattr(STDIN_FILENO, &program_in_) == 0;
  }
  TakeModes(true);
  (void)OpenOutput();
  SetUpColours();
  SetCursorShape(true);
  ArmCrashRestore();
  for (auto& row : shown_)
    for (auto& s : row) s.valid = false;
  view_offset_ = -1;
  captions_drawn_ = false;
  return true;
}

Terminal::Colours Terminal::ChooseColours() const {
  if (!has_colors()) return Colours::kNone;
  constexpr int kDirectColours = 1 << 24;
  // Exact colours need one more pair than the terminal's: pair 0 is the
  // terminal's own default colours, not the PC's grey on black.
  const bool exact = palette_ == Palette::kPc && COLOR_PAIRS > 128;
  if (COLORS >= kDirectColours) {
    // Past the first eight, a direct-colour entry's numbers are RGB values.
    return exact && DirectColourClaimed() ? Colours::kDirect : Colours::kEight;
  }
  if (exact && COLORS >= 256) return Colours::kTable256;
  return COLORS >= 16 && COLOR_PAIRS >= 128 ? Colours::kSixteen : Colours::kEight;
}

int Terminal::TerminalColour(int colour) const {
  switch (colours_) {
    case Colours::kDirect: return static_cast<int>(pc::kColours[static_cast<std::size_t>(colour)]);
    case Colours::kTable256: return kPcColours256[static_cast<std::size_t>(colour)];
    case Colours::kSixteen: return colour >= 8 ? 8 + AnsiColour(colour - 8) : AnsiColour(colour);
    default: return AnsiColour(colour & 7);
  }
}

// Pair 0 is fixed as the terminal's light grey on black; the layout puts
// exactly that combination at index 0 and fits 16 x 8 pairs in 128 (8 x 8
// in 64). With exact colours the PC's grey on black is pair 128.
short Terminal::PairIndex(int fg, int bg) const {
  const int index = (fg ^ 7) * 8 + bg;
  if (index == 0 && (colours_ == Colours::kTable256 || colours_ == Colours::kDirect)) return 128;
  return static_cast<short>(index);
}

void Terminal::SetUpColours() {
  colours_ = Colours::kNone;
  if (!has_colors()) return;
  // ncurses sets up every colour and pair the entry claims, one by one, and
  // answers nothing meanwhile: a number past any terminal's (a broken or
  // hostile entry's 2^31) would hold the program there for hours, or end
  // it for want of memory. Such an entry draws without colours.
  const int colors = tigetnum(const_cast<char*>("colors"));
  const int pairs = tigetnum(const_cast<char*>("pairs"));
  if (colors > kMostColours || pairs > kMostPairs) {
    const char* term = std::getenv("TERM");
    NoteSetting("TERM", "as cores de TERM='" + ShownSetting(term ? term : "") +
                            "' ignoradas: o terminfo diz colors#" + std::to_string(colors) + " e pairs#" +
                            std::to_string(pairs) + ", mais que qualquer terminal");
    return;
  }
  // Only pairs are set up: the terminal's own palette is never redefined.
  start_color();
  colours_ = ChooseColours();
  assume_default_colors(COLOR_WHITE, COLOR_BLACK);
  const int fgs = colours_ == Colours::kEight ? 8 : 16;
  for (int fg = 0; fg < fgs; ++fg)
    for (int bg = 0; bg < 8; ++bg) {
      const short index = PairIndex(fg, bg);
      if (index == 0 || index >= COLOR_PAIRS) continue;
      init_extended_pair(index, TerminalColour(fg), TerminalColour(bg));
    }
}

void Terminal::SetCursorShape(bool underline) {
  const std::string ss = Capability("Ss");
  if (underline) {
    // The PC's cursor: a blinking underline (DECSCUSR 3).
    if (!ss.empty()) {
      Emit(tiparm(ss.c_str(), 3));
      shaped_cursor_ = true;
    } else if (KnownToShapeCursor()) {
      Emit("\x1b[3 q");
      shaped_cursor_ = true;
    }
  } else if (shaped_cursor_) {
    const std::string se = Capability("Se");
    Emit(se.empty() ? "\x1b[0 q" : se);
    shaped_cursor_ = false;
  }
}

// In order with the drawing: ncurses has written everything it buffered
// by the time its calls return. (Its putp would go through the C
// library's stdout, which only reaches the terminal at the very end.)
void Terminal::Emit(std::string_view bytes) {
  Collect();
  if (!gone_) queue_.append(bytes);
  Flush();
}

bool Terminal::OpenOutput() {
  // An open of our own: its file flags are ours, not the shell's, so it may
  // be non-blocking. Where the terminal has no name, the shared descriptor
  // serves, written only as far as poll says it has room.
  struct stat want {};
  struct stat got {};
  const char* name = ttyname(STDOUT_FILENO);
  if (name && fstat(STDOUT_FILENO, &want) == 0) {
    const int fd = open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0 && fstat(fd, &got) == 0 && got.st_rdev == want.st_rdev) {
      tty_fd_ = fd;
      tty_nonblocking_ = true;
    } else if (fd >= 0) {
      close(fd);
    }
  }
  if (tty_fd_ < 0) tty_fd_ = STDOUT_FILENO;
  int p[2];
  if (pipe2(p, O_CLOEXEC) != 0) return false;
  // Room for many full redraws, so ncurses never waits on us.
  (void)fcntl(p[1], F_SETPIPE_SZ, 1 << 20);
  (void)fcntl(p[0], F_SETFL, O_NONBLOCK);
  if (dup3(p[1], fileno(curses_out_), O_CLOEXEC) < 0) {
    close(p[0]);
    close(p[1]);
    return false;
  }
  close(p[1]);
  collect_fd_ = p[0];
  return true;
}

void Terminal::CloseOutput() {
  if (curses_out_) std::fclose(curses_out_);
  curses_out_ = nullptr;
  if (collect_fd_ >= 0) close(collect_fd_);
  collect_fd_ = -1;
  if (tty_nonblocking_) close(tty_fd_);
  tty_fd_ = -1;
  tty_nonblocking_ = false;
  queue_.clear();
}

void Terminal::Collect() {
  while (collect_fd_ >= 0) {
    char buffer[65536];
    const ssize_t n = read(collect_fd_, buffer, sizeof buffer);
    if (n > 0) {
      if (!gone_) queue_.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  Flush();
}

void Terminal::Flush() {
  while (!queue_.empty() && !gone_) {
    std::size_t chunk = queue_.size();
    if (!tty_nonblocking_) {
      pollfd p{tty_fd_, POLLOUT, 0};
      if (poll(&p, 1, 0) <= 0) break;
      if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) {
        gone_ = true;
        break;
      }
      chunk = std::min<std::size_t>(chunk, 256);  // what a terminal with room takes at once
    }
    const ssize_t n = write(tty_fd_, queue_.data(), chunk);
    if (n > 0) {
      queue_.erase(0, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) break;
    gone_ = true;  // the terminal went away: nobody will read the rest
  }
  if (gone_) queue_.clear();
  if (update_deferred_ && queue_.size() < kBacklogLimit && open_ && !suspended_) {
    update_deferred_ = false;
    refresh();
    Collect();
  }
}

void Terminal::Update() {
  if (collect_fd_ >= 0 && queue_.size() >= kBacklogLimit) {
    update_deferred_ = true;
    return;
  }
  refresh();
  Collect();
}

void Terminal::DrainOutput(const std::function<bool()>& give_up) {
  Collect();
  while (!queue_.empty() && !gone_) {
    if (give_up && give_up()) return;
    pollfd p{tty_fd_, POLLOUT, 0};
    (void)poll(&p, 1, 100);
    if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) gone_ = true;
    Flush();
  }
}

void Terminal::Close(const std::function<bool()>& give_up) {
  if (!open_) return;
  update_deferred_ = false;
  if (!suspended_) {
    if (const std::string csr = Capability("csr"); !csr.empty() && window_rows_ > LINES)
      Emit(tiparm(csr.c_str(), 0, window_rows_ - 1));
    SetCursorShape(false);
    curs_set(1);
    attrset(A_NORMAL);
    refresh();
    endwin();
    if (dropped_) {
      // After dropped drawing ncurses may be wrong about the colours and the
      // cursor: the reset a crash would send goes instead of its own, after
      // CAN, which ends an escape sequence the drop may have cut short.
      DiscardCollected();
      std::string reset(1, '\x18');
      reset.append(g_crash.reset.data(), g_crash.length);
      Emit(reset);
    }
  }
  dropped_ = false;
  open_ = false;
  DrainOutput(give_up);
  g_crash.armed = 0;
  // After the output: the terminal takes it in the program's modes.
  TakeModes(false);
  delscreen(g_screen);
  g_screen = nullptr;
  CloseOutput();
}

void Terminal::Suspend() {
  if (!open_ || suspended_) return;
  update_deferred_ = false;
  SetCursorShape(false);
  endwin();
  // The shell's prompt must not land on our screen: give the terminal a
  // moment to take the rest, but never hold up the stop for long.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  DrainOutput([&] { return std::chrono::steady_clock::now() >= until; });
  g_crash.armed = 0;
  TakeModes(false);
  suspended_ = true;
}

void Terminal::Resume(const Screen* screen, bool blink_on) {
  if (!open_) return;
  // Stopped without a word (SIGSTOP): the terminal may be anything now, so
  // start again from the shell's side as after a suspend.
  if (!suspended_) {
    SetCursorShape(false);
    endwin();
    Collect();
  }
  suspended_ = false;
  TakeModes(true);
  SetCursorShape(true);
  ArmCrashRestore();
  if (screen) Resized(*screen, blink_on);
}

void Terminal::DiscardCollected() {
  while (collect_fd_ >= 0) {
    std::array<char, 65536> discard;
    const ssize_t n = read(collect_fd_, discard.data(), discard.size());
    if (n > 0 || (n < 0 && errno == EINTR)) continue;
    break;
  }
  queue_.clear();
}

void Terminal::DropPendingOutput() {
  if (!open_ || suspended_ || gone_) return;
  update_deferred_ = false;
  DiscardCollected();
  (void)tcflush(tty_fd_ >= 0 ? tty_fd_ : STDOUT_FILENO, TCOFLUSH);
  dropped_ = true;
}

bool Terminal::ModesTakenAway() const {
  if (!open_ || suspended_ || !have_in_modes_) return false;
  termios now{};
  if (tcgetattr(STDIN_FILENO, &now) != 0) return false;
  const termios& ours = program_in_;
  return now.c_iflag != ours.c_iflag || now.c_oflag != ours.c_oflag || now.c_cflag != ours.c_cflag ||
         now.c_lflag != ours.c_lflag ||
         !std::equal(std::begin(now.c_cc), std::end(now.c_cc), std::begin(ours.c_cc));
}

bool Terminal::InFront() const {
  if (!open_) return true;
  const pid_t front = tcgetpgrp(STDIN_FILENO);
  return front < 0 || front == getpgrp();
}

void Terminal::TakeBack(bool was_in_front) {
  if (!open_ || suspended_) return;
  if (was_in_front && !InFront()) {
    // From the background the system would stop us for asking (SIGTTOU),
    // unless the signal is held back for the moment.
    sigset_t ttou;
    sigset_t before;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    pthread_sigmask(SIG_BLOCK, &ttou, &before);
    (void)tcsetpgrp(STDIN_FILENO, getpgrp());
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
  }
  TakeModes(true);
}

void Terminal::TakeModes(bool program) {
  if (have_in_modes_) (void)tcsetattr(STDIN_FILENO, TCSANOW, program ? &program_in_ : &shell_in_);
  if (have_out_modes_) (void)tcsetattr(STDOUT_FILENO, TCSANOW, program ? &program_out_ : &shell_out_);
}

void Terminal::DrawCell(int y, int x, const Cell& cell) {
  attr_t attrs = A_NORMAL;
  int fg = cell.fg;
  if (colours_ == Colours::kEight && fg >= 8) {
    attrs |= A_BOLD;  // eight-colour terminals show the bright colours as bold
    fg -= 8;
  }
  if (cell.blink) attrs |= A_BLINK;
  wchar_t glyph[2] = {glyphs_[cell.ch], 0};
  cchar_t cc;
  setcchar(&cc, glyph, attrs, static_cast<short>(colours_ != Colours::kNone ? PairIndex(fg, cell.bg) : 0),
           nullptr);
  mvadd_wch(y, x, &cc);
}

bool Terminal::ReadWindowSize() {
  struct winsize ws {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return false;
  window_rows_ = ws.ws_row;
  window_columns_ = ws.ws_col;
  return true;
}

int Terminal::ToldRows() const { return std::min(window_rows_, kMostRows); }

int Terminal::ToldColumns() const { return std::min(window_columns_, kMostColumns); }

void Terminal::DrawTooSmall() {
  bkgdset(' ');
  attrset(A_NORMAL);
  erase();
  const std::vector<std::string> message = TooSmallLines(COLS, window_columns_, window_rows_);
  const int count = static_cast<int>(message.size());
  const int top = LINES > count ? (LINES - count) / 2 : 0;
  for (int i = 0; i < count && top + i < LINES; ++i) {
    const std::string& line = message[static_cast<std::size_t>(i)];
    const int len = static_cast<int>(line.size());
    mvaddnstr(top + i, COLS > len ? (COLS - len) / 2 : 0, line.c_str(), COLS);
  }
  curs_set(0);
  Update();
}

void Terminal::Render(const Screen& screen, bool blink_on) {
  if (!open_ || suspended_) return;
  if (COLS < Screen::kColumns || LINES < Screen::kRows - 1) {
    if (!too_small_) DrawTooSmall();
    too_small_ = true;
    return;
  }
  if (too_small_) {
    too_small_ = false;
    erase();
    for (auto& row : shown_)
      for (auto& s : row) s.valid = false;
    captions_drawn_ = false;
  }
  // A 24-row window shows the rows around the cursor: the top 24 while the
  // cursor is in them, else the bottom 24.
  const int visible = LINES >= Screen::kRows ? Screen::kRows : Screen::kRows - 1;
  const int offset = (visible == Screen::kRows || screen.Row() <= visible) ? 0 : 1;
  const bool full = offset != view_offset_;
  view_offset_ = offset;
  for (int y = 0; y < visible; ++y) {
    const int row = y + 1 + offset;
    for (int x = 0; x < Screen::kColumns; ++x) {
      Cell cell = screen.At(x + 1, row);
      if (cell.blink && blink_ != BlinkMode::kNative) {
        cell.blink = false;
        if (blink_ == BlinkMode::kSoft && !blink_on) cell.ch = ' ';
      }
      Shown& shown = shown_[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
      if (!full && shown.valid && shown.cell == cell) continue;
      DrawCell(y, x, cell);
      shown = {cell, true};
    }
  }
  if (full) captions_drawn_ = false;
  DrawCaptions();
  curs_set(screen.CursorVisible() ? 1 : 0);
  move(screen.Row() - 1 - offset, screen.Column() - 1);
  Update();
}

// The lines written between two looks at the screen are read together:
// the menu's eight lines, written at once, are one caption.
void Terminal::Caption(std::string_view cp850) {
  if (!captions_on_) return;
  if (caption_seen_) {
    previous_caption_ = std::move(caption_);
    caption_.clear();
    caption_seen_ = false;
  }
  if (!cp850.empty()) caption_ += (caption_.empty() ? "" : "  ") + std::string(cp850);
  captions_drawn_ = false;
}

namespace {

// A caption cut at blanks into rows of the screen's width.
std::vector<std::string> CaptionRows(std::string_view text) {
  std::vector<std::string> rows;
  while (!text.empty()) {
    std::size_t cut = std::min<std::size_t>(text.size(), Screen::kColumns);
    if (cut < text.size()) {
      const std::size_t blank = text.rfind(' ', cut);
      if (blank != std::string_view::npos && blank > 0) cut = blank;
    }
    rows.emplace_back(text.substr(0, cut));
    text.remove_prefix(cut);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  }
  return rows;
}

}  // namespace

// Under the 25 rows, in the PC's light grey on black: the last caption, and
// the one before where the window has a row to spare. A caption longer than
// the rows there are shows its beginning.
void Terminal::DrawCaptions() {
  if (!captions_on_) return;
  caption_seen_ = true;
  if (captions_drawn_) return;
  captions_drawn_ = true;
  const int spare = std::min(LINES - Screen::kRows, 2);
  if (spare <= 0) {
    NoteSetting("--subtitles", "--subtitles: as legendas precisam de um terminal com pelo menos " +
                                   std::to_string(Screen::kRows + 1) + " linhas; este tinha " +
                                   std::to_string(LINES) + ", e nao mostrou nenhuma");
    return;
  }
  std::vector<std::string> rows = CaptionRows(caption_);
  if (static_cast<int>(rows.size()) < spare) {
    std::vector<std::string> before = CaptionRows(previous_caption_);
    before.insert(before.end(), rows.begin(), rows.end());
    rows = std::move(before);
    if (static_cast<int>(rows.size()) > spare) rows.erase(rows.begin(), rows.end() - spare);
  } else {
    rows.resize(static_cast<std::size_t>(spare));
  }
  for (int y = 0; y < spare; ++y) {
    const std::string row = y < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(y)] : "";
    for (int x = 0; x < Screen::kColumns; ++x) {
      const auto ch = static_cast<std::uint8_t>(
          x < static_cast<int>(row.size()) ? row[static_cast<std::size_t>(x)] : ' ');
      DrawCell(Screen::kRows + y, x, Cell{ch, 7, 0, false});
    }
  }
}

void Terminal::Resized(const Screen& screen, bool blink_on) {
  if (!open_ || suspended_) return;
  const int old_rows = LINES;
  const int old_columns = COLS;
  if (ReadWindowSize() && resizeterm(ToldRows(), ToldColumns()) != OK) {
    // No memory for the new size: go on in the old one.
    (void)resizeterm(old_rows, old_columns);
  }
  ArmCrashRestore();
  clear();
  too_small_ = false;
  for (auto& row : shown_)
    for (auto& s : row) s.valid = false;
  view_offset_ = -1;
  captions_drawn_ = false;
  Render(screen, blink_on);
}

void Terminal::Bell() {
  if (!open_ || suspended_) return;
  beep();
  Collect();
}

}  // namespace chato
