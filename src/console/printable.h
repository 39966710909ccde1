// Text from outside (a command line, a setting, a file's name, a record's
// maker) shown back to the user in a message on their own terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace chato {

// Anything but printable ASCII, and the backslash that would make the
// escapes ambiguous, as \xNN, so nothing shown can drive the terminal it
// is shown on (an escape sequence pasted in, a C1 control in any character
// set); at most `most` bytes of the text (a line's worth, unless said),
// with "..." where it was cut.
std::string Printable(std::string_view text, std::size_t most = 120);

}  // namespace chato
