// The terminal window's title while a conversation is replayed: the one
// place a terminal shows such a thing without touching the PC's screen.
// The user's own title is saved on the terminal's title stack first and
// given back at the end.
#pragma once

namespace chato {

class ReplayTitle {
 public:
  // Shown only on a terminal known to keep titles (xterm and its kin,
  // screen, tmux); elsewhere nothing is written.
  ReplayTitle();
  ~ReplayTitle();
  ReplayTitle(const ReplayTitle&) = delete;
  ReplayTitle& operator=(const ReplayTitle&) = delete;

 private:
  bool shown_ = false;
};

}  // namespace chato
