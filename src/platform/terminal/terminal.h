// The terminal back end: renders the screen model through ncursesw and
// nothing else. Input is read raw by the platform (see key_decoder.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "console/screen.h"
#include "platform/terminal/palette.h"

namespace chato {

enum class BlinkMode { kSoft, kNative, kOff };

class Terminal {
 public:
  explicit Terminal(BlinkMode blink, Palette palette = Palette::kPc) : blink_(blink), palette_(palette) {}
  ~Terminal() { Close(); }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Takes over the terminal on standard input and output. Refuses, with the
  // reason in `error`, a terminal that cannot place the cursor.
  bool Open(std::string& error);
  // Gives the terminal back as it was: modes, cursor and its shape, colours,
  // the normal screen. Safe to call twice, and from any way out.
  void Close();

  // Draws what changed since the last call. `blink_on` is the phase of the
  // soft blink: blinking cells show their character only while it is on.
  void Render(const Screen& screen, bool blink_on);
  // The window changed size: take the new size and redraw everything.
  void Resized(const Screen& screen, bool blink_on);
  void Bell();
  bool SoftBlink() const { return blink_ == BlinkMode::kSoft; }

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
  int TerminalColour(int pc) const;
  short PairIndex(int fg, int bg) const;
  void SetUpColours();
  void DrawCell(int y, int x, const Cell& cell);
  void DrawTooSmall();
  void SetCursorShape(bool underline);

  BlinkMode blink_;
  Palette palette_;
  bool open_ = false;
  Colours colours_ = Colours::kNone;
  int view_offset_ = -1;  // first model row shown, minus one
  bool too_small_ = false;
  bool shaped_cursor_ = false;
  std::array<std::array<Shown, Screen::kColumns>, Screen::kRows> shown_{};
};

}  // namespace chato
