// The terminal taken and given back: its modes, both sides' where input and
// output are two terminals, the foreground, a stop and a crash. (The
// drawing and its output: terminal.cpp.)
#include <curses.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

#include "platform/terminal/terminal.h"
#include "platform/terminal/terminal_locale.h"
#include "platform/terminal/terminfo.h"

namespace chato {
namespace {

SCREEN* g_screen = nullptr;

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

// ncurses takes the size from LINES and COLUMNS over the window's own: it
// is told `told_rows` by `told_columns` through them, and the user's values come
// back once it has read them. ncurses only writes to `out` (the key
// decoder reads the input, and owns the escape delay): it is given stdin
// for its modes, never to read from.
SCREEN* NewTermSized(int told_rows, int told_columns, FILE* out) {
  std::optional<std::string> user_rows;
  std::optional<std::string> user_columns;
  if (const char* v = std::getenv("LINES")) user_rows = v;
  if (const char* v = std::getenv("COLUMNS")) user_columns = v;
  setenv("LINES", std::to_string(told_rows).c_str(), 1);
  setenv("COLUMNS", std::to_string(told_columns).c_str(), 1);
  SCREEN* screen = newterm(nullptr, out, stdin);
  for (const auto& [name, value] : {std::pair{"LINES", &user_rows}, std::pair{"COLUMNS", &user_columns}}) {
    if (*value)
      setenv(name, (*value)->c_str(), 1);
    else
      unsetenv(name);
  }
  return screen;
}

void SetCursesModes() {
  raw();   // Ctrl+C, Ctrl+S and Ctrl+Q arrive as keys; the decoder turns Ctrl+C into a break
  nonl();  // Enter is 13
  noecho();
  typeahead(-1);  // ncurses never reads, so it must not cut a redraw short for keys
  intrflush(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  leaveok(stdscr, FALSE);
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

}  // namespace

bool Terminal::Open(std::string& error) {
  utf8_ = FollowLocale();
  glyphs_ = Cp850Glyphs(utf8_);
  have_in_modes_ = tcgetattr(STDIN_FILENO, &shell_in_) == 0;
  separate_ = SeparateTerminals();
  have_out_modes_ = separate_ && tcgetattr(STDOUT_FILENO, &shell_out_) == 0;
  if (!StartCurses(error)) return false;
  open_ = true;
  suspended_ = gone_ = update_deferred_ = false;
  SetCursesModes();
  KeepProgramModes();
  TakeModes(true);
  (void)OpenOutput();
  SetUpColours();
  SetCursorShape(true);
  ArmCrashRestore();
  ForgetShown();
  return true;
}

bool Terminal::StartCurses(std::string& error) {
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
  (void)ReadWindowSize();
  g_screen = NewTermSized(ToldRows(), ToldColumns(), curses_out_);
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
  return true;
}

// The modes the program runs in, to put back after a stop. ncurses set
// them on the terminal it writes to; keys come from standard input.
void Terminal::KeepProgramModes() {
  if (separate_) {
    if (have_out_modes_) have_out_modes_ = tcgetattr(STDOUT_FILENO, &program_out_) == 0;
    program_in_ = shell_in_;
    if (have_out_modes_) ChangeLikewise(shell_out_, program_out_, program_in_);
  } else if (have_in_modes_) {
    have_in_modes_ = tcgetattr(STDIN_FILENO, &program_in_) == 0;
  }
}

// ncurses set the scroll margins to the rows it was told: the whole window
// gets them back, inside our screen (setting them homes the cursor).
std::string Terminal::WholeWindowMargins() const {
  const std::string csr = Capability("csr");
  if (csr.empty() || window_rows_ <= LINES) return "";
  return tiparm(csr.c_str(), 0, window_rows_ - 1);
}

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
  if (shaped_cursor_) reset += CursorShapeReset();
  reset += Capability("cnorm");
  reset += WholeWindowMargins();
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

void Terminal::Close(const std::function<bool()>& give_up) {
  if (!open_) return;
  update_deferred_ = false;
  if (!suspended_) {
    if (const std::string margins = WholeWindowMargins(); !margins.empty()) Emit(margins);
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

}  // namespace chato
