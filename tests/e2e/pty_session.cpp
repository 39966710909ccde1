/*
 * Runs a program on a pseudo-terminal and plays the terminal for it, so that tests can type at it
 * and look at its screen. What the program writes is read from the master side, kept raw and fed
 * to a libvterm screen that the cell and text queries read. A session reads only while a call
 * pumps it, so between calls the picture stands still and the program may block on a full pty.
 * RunOnPty is the simpler way: no emulator, just the raw output and wait status.
 */
#include "pty_session.h"

#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "console/cp850.h"

namespace chato::testing {
namespace {

winsize WindowSize(int rows, int columns) {
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(columns);
  return ws;
}

// LC_ALL takes precedence over LANG, so an inherited one has to go for the UTF-8 locale to count.
void SetUpTerminalEnvironment() {
  setenv("TERM", "xterm-256color", 1);
  setenv("LANG", "C.UTF-8", 1);
  unsetenv("LC_ALL");
}

}  // namespace

PtyRun RunOnPty(const std::function<int()>& child) {
  winsize ws = WindowSize(25, 80);
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid == 0) {
    SetUpTerminalEnvironment();
    // _exit, so that the forked copy runs none of the test process's exit handlers and flushes
    // none of its buffers.
    _exit(child());
  }
  PtyRun run;
  for (;;) {
    pollfd p{master, POLLIN, 0};
    // Ten seconds is the limit on silence, not on the whole run: each read starts it afresh.
    if (poll(&p, 1, 10000) <= 0) break;
    char buffer[65536];
    const ssize_t n = read(master, buffer, sizeof buffer);
    // On Linux the usual end is a failed read (EIO) rather than 0, once the last descriptor of the
    // other side is closed.
    if (n <= 0) break;  // the child closed its side
    run.output.append(buffer, static_cast<std::size_t>(n));
  }
  waitpid(pid, &run.status, 0);
  close(master);
  return run;
}

// The first child that the parent's main thread has, or 0 if there is none or the parent is gone.
pid_t ChildOf(pid_t parent) {
  std::ifstream in("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children");
  pid_t child = 0;
  in >> child;
  return child;
}

// A zombie counts as gone: it has ended, even if its parent has not reaped it yet.
bool Gone(pid_t pid) {
  const std::vector<std::string> f = StatFields(pid);
  return f.empty() || f[0] == "Z" || f[0] == "X";
}

bool Stopped(pid_t pid) {
  const std::vector<std::string> f = StatFields(pid);
  return !f.empty() && f[0] == "T";
}

PtySession::PtySession(std::vector<std::string> argv, int rows, int columns,
                       const std::vector<std::string>& environment)
    : rows_(rows), columns_(columns) {
  Start(
      [&] {
        std::vector<char*> args;
        args.reserve(argv.size() + 1);
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        // No PATH search, so argv[0] must be a path. If this fails it returns, and Start ends the
        // child with 127.
        execv(args[0], args.data());
      },
      environment);
}

PtySession::PtySession(const std::function<int()>& child) : rows_(25), columns_(80) {
  Start([&] { _exit(child()); }, {});
}

void PtySession::Start(const std::function<void()>& child, const std::vector<std::string>& environment) {
  vt_ = vterm_new(rows_, columns_);
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  // Without an alternate buffer libvterm would not make the switch, and alt_screen_ would not
  // follow the program.
  vterm_screen_enable_altscreen(screen_, 1);
  // Static because libvterm keeps the pointer; sessions share the table and are told apart by
  // `user`.
  static VTermScreenCallbacks callbacks{};
  callbacks.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<PtySession*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible_ = value->boolean;
    if (prop == VTERM_PROP_ALTSCREEN) self->alt_screen_ = value->boolean;
    return 1;
  };
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  vterm_screen_reset(screen_, 1);
  // Answers to the program's queries go back through the pty.
  vterm_output_set_callback(
      vt_, [](const char* s, size_t len, void* user) { (void)!write(*static_cast<int*>(user), s, len); },
      &master_);

  winsize ws = WindowSize(rows_, columns_);
  // Fills in master_, which is why the output callback above was given its address and not its
  // value.
  pid_ = forkpty(&master_, nullptr, nullptr, &ws);
  if (pid_ == 0) {
    SetUpTerminalEnvironment();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // putenv keeps the string itself, hence the copy. Coming after the defaults, these entries can
    // override them.
    for (const std::string& kv : environment) putenv(strdup(kv.c_str()));
    child();
    _exit(127);
  }
}

PtySession::~PtySession() {
  // A negative status_ means not reaped yet. Once Wait has reaped the child, its pid may belong to
  // another process and must not be signalled.
  if (pid_ > 0 && status_ < 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
  vterm_free(vt_);
}

void PtySession::Send(std::string_view bytes) const { (void)!write(master_, bytes.data(), bytes.size()); }

// Reads while it writes: a program blocked on its own output would stop taking input, and both
// sides would wait for ever.
void PtySession::SendAll(std::string_view bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size() && master_ >= 0) {
    pollfd p{master_, POLLIN | POLLOUT, 0};
    if (poll(&p, 1, 1000) <= 0) continue;
    if (p.revents & POLLIN) Pump(std::chrono::milliseconds(0));
    if (p.revents & POLLOUT) {
      // Small writes: the pty's input queue is only a few KB.
      const std::size_t chunk = std::min<std::size_t>(512, bytes.size() - sent);
      const ssize_t n = write(master_, bytes.data() + sent, chunk);
      if (n > 0) sent += static_cast<std::size_t>(n);
    }
    if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) return;
  }
}

// One Pump takes a single buffer at most, so it repeats until a pass brings nothing new.
void PtySession::Drain() {
  for (;;) {
    const std::size_t before = bytes_read_;
    Pump(std::chrono::milliseconds(0));
    if (bytes_read_ == before) return;
  }
}

void PtySession::CloseTerminal() {
  if (master_ >= 0) close(master_);
  master_ = -1;
}

void PtySession::Resize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  // The emulator changes size before the ioctl raises SIGWINCH, so the redraw lands on a screen of
  // the new size.
  vterm_set_size(vt_, rows, columns);
  const winsize ws = WindowSize(rows, columns);
  ioctl(master_, TIOCSWINSZ, &ws);
}

// Tells only the program's side; the emulator and rows_ and columns_ keep their size.
void PtySession::ClaimSize(int rows, int columns) const {
  const winsize ws = WindowSize(rows, columns);
  ioctl(master_, TIOCSWINSZ, &ws);
}

void PtySession::Pump(std::chrono::milliseconds wait) {
  if (master_ < 0) {
    // Still waits with the terminal closed, or the loops in WaitFor and Wait would spin.
    usleep(static_cast<useconds_t>(wait.count() * 1000));
    return;
  }
  // With a read limit the whole wait is slept first. Polling would return as soon as bytes were
  // there, and the limit would no longer set a rate.
  if (read_limit_ > 0) usleep(static_cast<useconds_t>(wait.count() * 1000));
  pollfd p{master_, POLLIN, 0};
  if (poll(&p, 1, read_limit_ > 0 ? 0 : static_cast<int>(wait.count())) <= 0) return;
  char buffer[65536];
  const ssize_t n =
      read(master_, buffer, read_limit_ > 0 ? std::min(read_limit_, sizeof buffer) : sizeof buffer);
  if (n > 0) {
    bytes_read_ += static_cast<std::size_t>(n);
    output_.append(buffer, static_cast<std::size_t>(n));
    vterm_input_write(vt_, buffer, static_cast<size_t>(n));
  }
}

// The condition is tested before the deadline, so even a zero timeout checks it once, and the last
// Pump's output is still looked at.
bool PtySession::WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    Pump(std::chrono::milliseconds(20));
  }
  return true;
}

bool PtySession::WaitForText(std::string_view text, std::chrono::milliseconds timeout) {
  return WaitFor([&] { return Contains(text); }, timeout);
}

// Pumps while it waits, since a child blocked on a full pty could not exit. The result is kept for
// later calls, and is negative if the child is still running at the timeout.
int PtySession::Wait(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (status_ < 0 && std::chrono::steady_clock::now() < deadline) {
    Pump(std::chrono::milliseconds(20));
    int status = 0;
    rusage usage{};
    if (wait4(pid_, &status, WNOHANG, &usage) == pid_) {
      // Death by signal is reported as a shell does: SIGTERM, 15, gives 143.
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      cpu_seconds_ = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
  }
  // Whatever it wrote last.
  for (int i = 0; i < 5; ++i) Pump(std::chrono::milliseconds(10));
  return status_;
}

TermCell PtySession::CellAt(int row, int column) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
  TermCell t;
  t.ch = cell.chars[0] ? static_cast<char32_t>(cell.chars[0]) : U' ';
  // -1 stands for the default colour and also for a direct RGB one; fg_rgb and bg_rgb tell those
  // apart.
  t.fg = VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) || !VTERM_COLOR_IS_INDEXED(&cell.fg) ? -1 : cell.fg.indexed.idx;
  t.bg = VTERM_COLOR_IS_DEFAULT_BG(&cell.bg) || !VTERM_COLOR_IS_INDEXED(&cell.bg) ? -1 : cell.bg.indexed.idx;
  auto rgb = [&](VTermColor colour) -> std::uint32_t {
    // This libvterm's 6x6x6 cube is web colours (steps of 0x33); xterm's,
    // like most terminals', steps 0x5F, 0x87, 0xAF, 0xD7, 0xFF, with its
    // grey ramp from 0x08 by 10. The terminal here is xterm.
    if (VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx >= 16) {
      const int i = colour.indexed.idx;
      if (i >= 232) return 0x010101u * static_cast<std::uint32_t>(8 + 10 * (i - 232));
      auto level = [](int step) { return static_cast<std::uint32_t>(step == 0 ? 0 : 55 + 40 * step); };
      // Index 208: 192 / 36 = 5, 192 / 6 % 6 = 2 and 192 % 6 = 0 give levels 255, 135 and 0, so
      // 0xFF8700.
      return level((i - 16) / 36) << 16 | level((i - 16) / 6 % 6) << 8 | level((i - 16) % 6);
    }
    // Rewrites its argument in place, which is why the lambda takes the colour by value.
    vterm_screen_convert_color_to_rgb(screen_, &colour);
    return static_cast<std::uint32_t>(colour.rgb.red) << 16 |
           static_cast<std::uint32_t>(colour.rgb.green) << 8 | colour.rgb.blue;
  };
  t.fg_rgb = rgb(cell.fg);
  t.bg_rgb = rgb(cell.bg);
  t.blink = cell.attrs.blink;
  t.bold = cell.attrs.bold;
  return t;
}

std::string PtySession::RowText(int row) const {
  std::string s;
  for (int c = 0; c < columns_; ++c) AppendUtf8(s, CellAt(row, c).ch);
  // On a blank row the search gives npos, and npos + 1 wraps to 0, so the whole string is erased.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

std::string PtySession::ScreenText() const {
  std::string s;
  for (int r = 0; r < rows_; ++r) s += RowText(r) + "\n";
  return s;
}

// Looks at one row at a time: text wrapped across two rows is not found, nor are blanks at a row's
// end.
bool PtySession::Contains(std::string_view text) const {
  for (int r = 0; r < rows_; ++r)
    if (RowText(r).find(text) != std::string::npos) return true;
  return false;
}

}  // namespace chato::testing
