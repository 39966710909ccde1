// The terminal's entry as ncurses reads it (terminfo), and what the
// terminal claims besides: what the terminal back end asks before and
// while it draws. Each call reads the entry set up last (setupterm or
// newterm).
#pragma once

#include <string>

namespace chato {

// Why the terminal on `fd` cannot be drawn on, or "": terminfo does not
// know it, it cannot place the cursor (TERM=dumb), so nothing would ever
// show, or it asks for waits no terminal needs. Reads the entry and lets
// it go again.
std::string Unusable(int fd);
// What the system lacks right now that opening a file needs, or "".
std::string ShortageNow();
// Drops the padding from every standard string of the current entry, in
// place, where ncurses reads them.
void DropAllPadding();
// A string capability, or "" where the terminal has none; without padding,
// which a terminal would show as text.
std::string Capability(const char* name);
// What puts the terminal's own cursor shape back.
std::string CursorShapeReset();
// Whether the terminal claims direct colour (COLORTERM).
bool DirectColourClaimed();
// Whether TERM names a terminal known to take the cursor's shape without
// saying so in its entry.
bool KnownToShapeCursor();

}  // namespace chato
