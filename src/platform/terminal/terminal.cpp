#include "platform/terminal/terminal.h"

#include <curses.h>
#include <langinfo.h>
#include <term.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "console/cp850.h"

namespace chato {
namespace {

SCREEN* g_screen = nullptr;

// PC colour numbers put blue in bit 0 and red in bit 2; ANSI the other way.
short AnsiColour(int pc) { return static_cast<short>((pc & 0b1010) | ((pc & 1) << 2) | ((pc >> 2) & 1)); }

// Pair 0 is fixed as light grey on black; the layout puts exactly that
// combination at index 0 and fits 16 x 8 pairs in 128 (8 x 8 in 64).
short PairIndex(int fg, int bg) { return static_cast<short>((fg ^ 7) * 8 + bg); }

bool KnownToShapeCursor() {
  const char* term = std::getenv("TERM");
  if (!term) return false;
  const std::string_view t(term);
  for (std::string_view prefix : {"xterm", "tmux", "kitty", "alacritty", "foot", "vte", "gnome", "konsole", "wezterm"})
    if (t.substr(0, prefix.size()) == prefix) return true;
  return false;
}

void EnsureUtf8Locale() {
  std::setlocale(LC_ALL, "");
  const char* codeset = nl_langinfo(CODESET);
  if (codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0)) return;
  // The glyphs need UTF-8 output; most systems have C.UTF-8 even when the
  // session's locale is plain C.
  if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "en_US.UTF-8");
}

}  // namespace

bool Terminal::Open(std::string& error) {
  EnsureUtf8Locale();
  // A quick Esc: the decoder owns the escape delay, ncurses never reads.
  g_screen = newterm(nullptr, stdout, stdin);
  if (!g_screen) {
    error = "o terminal (TERM) nao e conhecido";
    return false;
  }
  set_term(g_screen);
  open_ = true;
  raw();     // Ctrl+C, Ctrl+S and Ctrl+Q arrive as keys; the decoder turns Ctrl+C into a break
  nonl();    // Enter is 13
  noecho();
  intrflush(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  if (has_colors()) {
    start_color();
    assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    sixteen_colours_ = COLORS >= 16 && COLOR_PAIRS >= 128;
    const int fgs = sixteen_colours_ ? 16 : 8;
    for (int fg = 0; fg < fgs; ++fg)
      for (int bg = 0; bg < 8; ++bg) {
        const short index = PairIndex(fg, bg);
        if (index == 0 || index >= COLOR_PAIRS) continue;
        init_pair(index, static_cast<short>(fg >= 8 ? 8 + AnsiColour(fg - 8) : AnsiColour(fg)), AnsiColour(bg));
      }
  }
  SetCursorShape(true);
  for (auto& row : shown_)
    for (auto& s : row) s.valid = false;
  view_offset_ = -1;
  return true;
}

void Terminal::SetCursorShape(bool underline) {
  const char* ss = tigetstr(const_cast<char*>("Ss"));
  const bool has_ss = ss != nullptr && ss != reinterpret_cast<char*>(-1);
  if (underline) {
    // The PC's cursor: a blinking underline (DECSCUSR 3).
    if (has_ss) {
      putp(tiparm(ss, 3));
      shaped_cursor_ = true;
    } else if (KnownToShapeCursor()) {
      std::fputs("\x1b[3 q", stdout);
      shaped_cursor_ = true;
    }
  } else if (shaped_cursor_) {
    const char* se = tigetstr(const_cast<char*>("Se"));
    if (se != nullptr && se != reinterpret_cast<char*>(-1))
      putp(se);
    else
      std::fputs("\x1b[0 q", stdout);
    shaped_cursor_ = false;
  }
  std::fflush(stdout);
}

void Terminal::Close() {
  if (!open_) return;
  open_ = false;
  curs_set(1);
  attrset(A_NORMAL);
  refresh();
  endwin();
  SetCursorShape(false);
  delscreen(g_screen);
  g_screen = nullptr;
}

void Terminal::DrawCell(int y, int x, const Cell& cell) {
  attr_t attrs = A_NORMAL;
  int fg = cell.fg;
  if (!sixteen_colours_ && fg >= 8) {
    attrs |= A_BOLD;  // eight-colour terminals show the bright colours as bold
    fg -= 8;
  }
  if (cell.blink) attrs |= A_BLINK;
  wchar_t glyph[2] = {static_cast<wchar_t>(Cp850Glyph(cell.ch)), 0};
  cchar_t cc;
  setcchar(&cc, glyph, attrs, has_colors() ? PairIndex(fg, cell.bg) : 0, nullptr);
  mvadd_wch(y, x, &cc);
}

void Terminal::DrawTooSmall() {
  bkgdset(' ');
  attrset(A_NORMAL);
  erase();
  char text[96];
  std::snprintf(text, sizeof text, "Aumente a janela para 80x25 (agora %dx%d).", COLS, LINES);
  const int len = static_cast<int>(std::strlen(text));
  mvaddnstr(LINES / 2, COLS > len ? (COLS - len) / 2 : 0, text, COLS);
  curs_set(0);
  refresh();
}

void Terminal::Render(const Screen& screen, bool blink_on) {
  if (!open_) return;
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
  curs_set(screen.CursorVisible() ? 1 : 0);
  move(screen.Row() - 1 - offset, screen.Column() - 1);
  refresh();
}

void Terminal::Resized(const Screen& screen, bool blink_on) {
  if (!open_) return;
  struct winsize ws {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) resizeterm(ws.ws_row, ws.ws_col);
  clear();
  too_small_ = false;
  for (auto& row : shown_)
    for (auto& s : row) s.valid = false;
  view_offset_ = -1;
  Render(screen, blink_on);
}

void Terminal::Bell() {
  if (open_) beep();
}

}  // namespace chato
