// The terminal back end: renders the screen model through ncursesw and
// nothing else. Input is read raw by the platform (see key_decoder.h).
// One class in parts, each a concern of its own: the drawing and the
// output (terminal.cpp), the modes and their restore, a crash's included
// (terminal_modes.cpp), the terminfo entry and what the terminal claims
// (terminfo.h), the locale (terminal_locale.h).
//
// ncurses writes into a pipe of ours, never to the terminal: what it writes
// waits in a queue that goes out only as fast as the terminal takes it, on a
// descriptor of our own. A terminal that stops reading (a paused window, a
// slow link) then holds up neither keys nor signals, and nothing spins.
#pragma once

#include <termios.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "console/screen.h"
#include "platform/terminal/palette.h"

namespace chato {

enum class BlinkMode { kSoft, kNative, kOff };

// What a failed call (its errno) ran out of, in the user's words; empty
// when it was no shortage of the system's.
std::string Shortage(int error);

class Terminal {
 public:
  explicit Terminal(BlinkMode blink, Palette palette = Palette::kPc) : blink_(blink), palette_(palette) {}
  ~Terminal() { Close(); }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Takes over the terminal on standard input and output. Refuses, with the
  // reason in `error`, a terminal that cannot place the cursor. It sets
  // environment variables for a moment: call it before starting threads.
  bool Open(std::string& error);
  // Gives the terminal back as it was: modes, cursor and its shape, colours,
  // the normal screen. Safe to call twice, and from any way out. Waits for
  // the terminal to take the last of the output unless `give_up` says so
  // (asked a few times a second) or the terminal has gone away.
  void Close(const std::function<bool()>& give_up = {});
  // Gives the terminal back for a while (the program is being stopped), and
  // takes it again, repainting everything (once there is a screen), when it
  // runs on.
  void Suspend();
  void Resume(const Screen* screen, bool blink_on);
  // Whether the terminal's foreground is the program's process group (or
  // there is no terminal to have one): a child may have made its own group
  // the foreground, and then a read of the terminal would stop us or fail.
  bool InFront() const;
  // Puts the program back in the terminal's foreground, if it was there
  // before (`was_in_front`), and its modes back on the terminal: a child
  // (the command interpreter) may have taken either, and may have ended,
  // or been stopped, without giving them back.
  void TakeBack(bool was_in_front);
  // Whether someone else set the terminal's modes since the program set
  // its own: after a stop the program never heard of (SIGSTOP), that is how
  // it can tell the shell had the terminal meanwhile.
  bool ModesTakenAway() const;
  // The program is ending at the user's word: drawing the terminal has not
  // taken yet is dropped, ours and the system's, so that over a slow link
  // only the way out (Close) still has to go through.
  void DropPendingOutput();
  // From here on a crash (SIGSEGV, SIGABRT and the like, sent or real)
  // gives the terminal back, as far as a signal handler can, before the
  // program ends as the signal would have ended it.
  static void CatchCrashes();

  // Draws what changed since the last call. `blink_on` is the phase of the
  // soft blink: blinking cells show their character only while it is on.
  void Render(const Screen& screen, bool blink_on);
  // The window changed size: take the new size and redraw everything.
  void Resized(const Screen& screen, bool blink_on);
  void Bell();
  // The subtitles: from here on, the rows under the PC's 80x25 show the
  // last captions (code page 850; the lines written since the screen was
  // last drawn read as one), drawn at the next Render; the PC's own rows
  // are never touched. A window without a row to spare shows none,
  // and says so once, when the terminal is given back.
  void ShowCaptions() { captions_on_ = true; }
  void Caption(std::string_view cp850);
  bool SoftBlink() const { return blink_ == BlinkMode::kSoft; }
  // Whether the terminal's character set, the locale's, is UTF-8.
  bool Utf8() const { return utf8_; }

  // Output still waiting for the terminal: wait for OutputFd to be writable,
  // then Flush. Flush never waits.
  bool OutputPending() const { return !queue_.empty(); }
  int OutputFd() const { return tty_fd_; }
  void Flush();

 private:
  struct Shown {
    Cell cell;
    bool valid = false;
  };
  // How the PC's colours reach the terminal: through its own eight or
  // sixteen (as its theme paints them), or exactly, through the fixed part
  // of a 256-colour table or as direct colour.
  enum class Colours { kNone, kEight, kSixteen, kTable256, kDirect };
  Colours ChooseColours() const;
  int TerminalColour(int colour) const;
  short PairIndex(int fg, int bg) const;
  void SetUpColours();
  void DrawCell(int y, int x, const Cell& cell);
  void DrawTooSmall();
  void DrawCaptions();
  void SetCursorShape(bool underline);
  void Emit(std::string_view bytes);
  // The window's size, read afresh, and the size ncurses is told, bounded
  // so that no size a window claims makes it allocate more. False when the
  // window tells none.
  bool ReadWindowSize();
  int ToldRows() const;
  int ToldColumns() const;
  void DiscardCollected();
  bool OpenOutput();
  void CloseOutput();
  // ncurses on a descriptor of its own, once the terminal's entry is found
  // usable, told the window's size.
  bool StartCurses(std::string& error);
  // What the program's modes are, read once ncurses has set them.
  void KeepProgramModes();
  std::string WholeWindowMargins() const;
  void ForgetShown();
  // The modes of both sides (input and output may be two terminals): the
  // program's, or the user's as they were.
  void TakeModes(bool program);
  void ArmCrashRestore();
  // Shows the drawing now unless the terminal is too far behind; then later,
  // once it has caught up.
  void Update();
  void Collect();
  void DrainOutput(const std::function<bool()>& give_up);

  // Once this much waits for the terminal, drawing stops going out: the
  // latest screen follows when it has caught up.
  static constexpr std::size_t kBacklogLimit = std::size_t{64} * 1024;

  BlinkMode blink_;
  Palette palette_;
  bool open_ = false;
  Colours colours_ = Colours::kNone;
  bool utf8_ = true;
  // What each code page 850 code is drawn as: its glyph, or the nearest
  // ASCII where the terminal's character set lacks the glyph.
  std::array<wchar_t, 256> glyphs_{};
  int view_offset_ = -1;  // first model row shown, minus one
  bool too_small_ = false;
  bool shaped_cursor_ = false;
  bool suspended_ = false;
  bool update_deferred_ = false;
  bool dropped_ = false;  // drawing was dropped: the terminal's state is unknown
  int window_rows_ = Screen::kRows - 1;
  int window_columns_ = Screen::kColumns;
  bool gone_ = false;  // the terminal went away: output is dropped
  // The terminal keys come from, and the one the screen goes to where that
  // is another (`separate_`).
  bool separate_ = false;
  bool have_in_modes_ = false;
  bool have_out_modes_ = false;
  termios shell_in_{}, program_in_{};
  termios shell_out_{}, program_out_{};
  FILE* curses_out_ = nullptr;  // what ncurses writes to: our pipe
  int collect_fd_ = -1;         // the pipe's other end
  int tty_fd_ = -1;             // the terminal, for writing
  bool tty_nonblocking_ = false;
  std::string queue_;
  std::array<std::array<Shown, Screen::kColumns>, Screen::kRows> shown_{};
  bool captions_on_ = false;
  std::string caption_, previous_caption_;
  bool captions_drawn_ = false;
  bool caption_seen_ = false;  // drawn at least once: the next line starts a new caption
};

}  // namespace chato
