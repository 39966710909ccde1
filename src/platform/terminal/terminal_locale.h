// The terminal's character set, which is the locale's: taken from the
// user's settings, and what each code page 850 code is drawn as in it.
#pragma once

#include <array>

namespace chato {

// Takes the user's locale (a category naming one this system lacks is
// noted and left alone) and says whether its character set is UTF-8. No
// locale at all counts as UTF-8: today's terminals speak it.
bool FollowLocale();
// What each code page 850 code is drawn as: its glyph, or the nearest
// ASCII where the character set lacks the glyph (UTF-8 lacks none).
std::array<wchar_t, 256> Cp850Glyphs(bool utf8);

}  // namespace chato
