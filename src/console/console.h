// The console facade: the only operations the scenes use. Plain functions
// over one console, so a scene reads like its script.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/colour.h"
#include "console/platform.h"
#include "console/screen.h"
#include "console/text.h"

namespace chato {

// Connects the facade to a platform and resets the screen, the generator
// and the line editor's memory. The platform must outlive every call.
void AttachConsole(Platform& platform);
const Screen& ConsoleScreen();

void ClearScreen();
void MoveCursor(std::uint8_t column, std::uint8_t row);
std::uint8_t CursorColumn();
std::uint8_t CursorRow();
void SetCursorVisible(bool visible);
void SetTextColour(Colour colour);
void SetBackColour(Colour colour);
void WriteText(std::string_view text);
void WriteLine(std::string_view text = {});
// The line editor; returns the first `capacity` characters typed.
LongText ReadLine(std::uint8_t capacity);
bool KeyWaiting();
char ReadKey();
// Forgets the keys typed ahead (both halves of a two-part key).
void FlushKeys();
void ToneOn(std::uint16_t hz);
void ToneOff();
void Pause(std::uint16_t ms);
void ReseedFromClock();
std::uint16_t RandomBelow(std::uint16_t n);

// Platform services used by single scenes.
struct VolumeSearch {
  Text<12> Name;
};
// Leaves `info` as it was when the drive has no label.
void VolumeLabel(VolumeSearch& info);
void QueryDriveSize(int drive);
Text<255> ProgramArgument(int n);
Text<67> CurrentDirectory();
Text<255> EnvironmentValue(std::string_view name);
// Runs the program with that command line; what it prints appears at the cursor.
void RunProgram(std::string_view program, std::string_view command_line);
[[noreturn]] void EndProgram(int exit_code);

// Names the place the conversation has come to, for a replay's chapters.
void MarkChapter(std::string_view title);

}  // namespace chato
