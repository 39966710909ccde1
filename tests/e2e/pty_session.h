// chato on a real pseudo-terminal, with libvterm as the terminal: what a
// user's terminal would show, cell by cell.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "proc_stat.h"

struct VTerm;
struct VTermScreen;

namespace chato::testing {

struct TermCell {
  char32_t ch = ' ';
  int fg = -1;  // palette index, -1 for the default colour
  int bg = -1;
  bool blink = false;
  bool bold = false;
  std::uint32_t fg_rgb = 0;  // 0xRRGGBB as the terminal shows it
  std::uint32_t bg_rgb = 0;
};

// Runs `child` in a new process whose terminal is a fresh 25x80 pty set up
// as a UTF-8 xterm; `child` returns the exit code. Gives back every byte it
// wrote to the terminal and its wait status.
// The first child of `parent` (0 when it has none yet).
pid_t ChildOf(pid_t parent);
// True once `pid` has ended (a zombie counts: it runs nothing).
bool Gone(pid_t pid);
// True while `pid` is stopped by a signal.
bool Stopped(pid_t pid);

struct PtyRun {
  std::string output;
  int status = -1;
};
PtyRun RunOnPty(const std::function<int()>& child);

class PtySession {
 public:
  // Starts `argv` (argv[0] a path) on a new pty of rows x columns.
  PtySession(std::vector<std::string> argv, int rows = 25, int columns = 80,
             const std::vector<std::string>& environment = {});
  // Runs `child` in the new process instead; it returns the exit code.
  explicit PtySession(const std::function<int()>& child);
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  void Send(std::string_view bytes) const;
  // Sends a large paste the way a terminal does: writing as the program
  // reads, and reading what it writes meanwhile, so neither side blocks.
  void SendAll(std::string_view bytes);
  // Reads whatever the program has written so far, without waiting.
  void Drain();
  // A slow link from here on: each read takes at most `bytes`, and only
  // after the wait it was given (0: as fast as the program writes).
  void Throttle(std::size_t bytes) { read_limit_ = bytes; }
  // The terminal window closes: the master side goes away.
  void CloseTerminal();
  void Resize(int rows, int columns);
  // What any process on the terminal can do (stty rows R cols C): the
  // window's size as the program is told it, the terminal itself unchanged.
  void ClaimSize(int rows, int columns) const;
  // Reads the program's output for up to `timeout` until the predicate holds.
  bool WaitFor(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(15));
  bool WaitForText(std::string_view text, std::chrono::milliseconds timeout = std::chrono::seconds(15));
  // Waits for the program to end; its exit status (exit code, or 128+signal).
  int Wait(std::chrono::milliseconds timeout = std::chrono::seconds(15));
  pid_t Pid() const { return pid_; }
  // CPU time the program used, user and system, once it has ended.
  double CpuSeconds() const { return cpu_seconds_; }
  bool CursorVisible() const { return cursor_visible_; }
  bool AltScreen() const { return alt_screen_; }

  std::string RowText(int row) const;  // 0-based, UTF-8, trailing blanks dropped
  std::string ScreenText() const;
  bool Contains(std::string_view text) const;
  TermCell CellAt(int row, int column) const;
  std::size_t BytesRead() const { return bytes_read_; }
  // Every byte the program wrote, as it wrote them.
  const std::string& Output() const { return output_; }

 private:
  void Pump(std::chrono::milliseconds wait);
  void Start(const std::function<void()>& child, const std::vector<std::string>& environment);

  pid_t pid_ = -1;
  int master_ = -1;
  int status_ = -1;
  int rows_, columns_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  std::size_t bytes_read_ = 0;
  std::size_t read_limit_ = 0;
  std::string output_;
  double cpu_seconds_ = 0;
  bool cursor_visible_ = true;
  bool alt_screen_ = false;
};

}  // namespace chato::testing
