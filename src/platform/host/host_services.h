// The host's disk and process services, as the PC program knew them.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "console/text.h"

namespace chato {

// The label of the filesystem holding the current directory.
std::optional<Text<12>> HostVolumeLabel();
// Asks a floppy drive (1 = A:, 2 = B:) its size. False when the machine
// has no such drive, so the caller can simulate the access time.
bool HostQueryDriveSize(int drive);
// How long a query takes on a machine without the drive: about what the
// PC's BIOS spent spinning up an empty drive, so the flashes keep a pace.
inline constexpr std::chrono::milliseconds kSimulatedDriveAccess{300};
Text<67> HostCurrentDirectory();
// An environment variable's value. One too long for the text is treated as
// unset: cut short it would name something else (another program, for
// COMSPEC).
Text<255> HostEnvironmentValue(std::string_view name);
// Runs `program` directly with the words of `command_line` as arguments,
// standard input from /dev/null; returns its output in code page 850.
// Stopped after `limit` if it has not ended; every failure gives "".
std::string HostRunProgram(std::string_view program, std::string_view command_line,
                           std::chrono::milliseconds limit = std::chrono::seconds(5));
// Code page 850 for names shown inside a line: the four codes the console
// would act on (bell, backspace, line feed, return) become '?'.
std::string NameToCp850(std::string_view utf8);

}  // namespace chato
