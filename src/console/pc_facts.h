// What the PC was, once: its colours, how fast its adapter blinked, its
// beep, the codes of its keys without a character, how long a drive took to
// answer and how far behind its timeline may fall. The terminal, the page
// (which asks the wasm for these at start-up), the virtual platform and the
// tests all read them here, so the editions cannot drift apart.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace chato::pc {

// ---- The screen -------------------------------------------------------------

// 0xRRGGBB for each colour number: the VGA's text palette (colour 6 is the
// brown the adapter makes of dark yellow).
inline constexpr std::array<std::uint32_t, 16> kColours = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// Each of the 80x25 cells is 8x16 pixels, the VGA's font; the underline
// cursor fills scan lines 13 and 14 of its cell, in the cell's text colour.
inline constexpr int kCellWidth = 8;
inline constexpr int kCellHeight = 16;
inline constexpr int kCursorFirstLine = 13;
inline constexpr int kCursorLastLine = 14;

// The VGA in its 80x25 text mode refreshes at 70.086 Hz and counts frames
// for both blinks: the cursor turns over every 8 frames, blinking text
// every 16 (about 1.9 and 2.2 cycles a second).
inline constexpr std::chrono::microseconds kVgaFrame{14268};
inline constexpr std::chrono::microseconds kCursorPhase = 8 * kVgaFrame;
inline constexpr std::chrono::microseconds kBlinkPhase = 16 * kVgaFrame;
// Whether blinking text shows (or the cursor), `since` any fixed origin.
constexpr bool BlinkShows(std::chrono::microseconds since) { return since / kBlinkPhase % 2 == 0; }
constexpr bool CursorShows(std::chrono::microseconds since) { return since / kCursorPhase % 2 == 0; }

// ---- The speaker ------------------------------------------------------------

// The console's beep (character code 7): a tenth of a second of 900 Hz.
// One rung while another sounds waits for it and a short gap, so two are
// heard as two; only a few wait, so a held key cannot queue a minute of them.
inline constexpr std::uint16_t kBeepHz = 900;
inline constexpr std::chrono::milliseconds kBeepLength{100};
inline constexpr std::chrono::milliseconds kBeepGap{50};
inline constexpr int kMaxWaitingBeeps = 3;
// Above this the speaker's cone no longer moves: silence.
inline constexpr std::uint16_t kAudibleHz = 20000;

// ---- Time -------------------------------------------------------------------

// A floppy drive with no disk in it: about what the PC spent asking.
inline constexpr std::chrono::milliseconds kDriveAccess{300};
// Behind the program's timeline by more than this (descheduled, a hidden
// page, a blocked write): start it again from now instead of rushing the
// next pauses to catch up.
inline constexpr std::chrono::milliseconds kMaxLag{30};

// ---- The keyboard -----------------------------------------------------------

// Keys without a character arrive as two codes: 0, then the scan code.
enum Scan : std::uint8_t {
  kCtrl2 = 3,  // Ctrl+2 (and Ctrl+Space): the PC's NUL key
  kF1 = 59,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kHome = 71,
  kUp = 72,
  kPageUp = 73,
  kLeft = 75,
  kRight = 77,
  kEnd = 79,
  kDown = 80,
  kPageDown = 81,
  kInsert = 82,
  kDelete = 83,
  kF11 = 133,
  kF12 = 134,
};
// Function key n (1-12).
constexpr std::uint8_t FunctionKey(int n) {
  return static_cast<std::uint8_t>(n <= 10 ? kF1 + (n - 1) : kF11 + (n - 11));
}

// Alt+letter: the scan code of the letter's key, A to Z.
inline constexpr std::array<std::uint8_t, 26> kAltLetters = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50, 49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
// Alt+1 to Alt+9, then Alt+0.
inline constexpr std::uint8_t kAltDigitOne = 120;
inline constexpr std::uint8_t kAltDigitZero = 129;

// Ctrl+letter: the letter's place in the alphabet (Ctrl+A is 1).
constexpr std::uint8_t Ctrl(char letter) { return static_cast<std::uint8_t>(letter - 'A' + 1); }

// Keys with a control character of their own.
inline constexpr std::uint8_t kBackspace = 8;
inline constexpr std::uint8_t kTab = 9;
inline constexpr std::uint8_t kEnter = 13;
inline constexpr std::uint8_t kEscape = 27;
// The line editor's own control keys, as DOS's: Ctrl+A empties the line,
// Ctrl+S erases a character, Ctrl+D and Ctrl+F retype one and the rest of
// the line typed before.
inline constexpr std::uint8_t kEraseLine = 1;
inline constexpr std::uint8_t kEraseOne = 19;
inline constexpr std::uint8_t kRetypeOne = 4;
inline constexpr std::uint8_t kRetypeRest = 6;
// Ctrl+C: the break, never a key.
inline constexpr std::uint8_t kBreak = 3;
// Ctrl+Z: where a terminal has job control, a stop, never a key.
inline constexpr std::uint8_t kSuspend = 26;

// The line the PC reads: 126 characters, and the Enter that ends it.
inline constexpr std::size_t kLineLimit = 126;

}  // namespace chato::pc
