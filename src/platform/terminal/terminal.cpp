// The terminal's drawing and its output: the screen model drawn through
// ncursesw, the colours, the captions, and the pipe ncurses writes into,
// which goes out only as fast as the terminal takes it. (Taking the
// terminal and giving it back: terminal_modes.cpp; its entry:
// terminfo.h; its character set: terminal_locale.h.)
#include "platform/terminal/terminal.h"

#include <curses.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/pc_facts.h"
#include "platform/host/host_services.h"
#include "platform/terminal/terminfo.h"

namespace chato {
namespace {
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
    Emit(CursorShapeReset());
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
    ForgetShown();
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
  ForgetShown();
  Render(screen, blink_on);
}

// Nothing on the terminal is known any more: the next Render draws it all.
void Terminal::ForgetShown() {
  for (auto& row : shown_)
    for (auto& s : row) s.valid = false;
  view_offset_ = -1;
  captions_drawn_ = false;
}

void Terminal::Bell() {
  if (!open_ || suspended_) return;
  beep();
  Collect();
}

}  // namespace chato
