// Code page 850, the PC's character set, both ways.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace chato {

// The glyph the PC shows for a code, as a Unicode code point. Control codes
// have glyphs too (the smileys, arrows, ...): nothing maps to a control.
char32_t Cp850Glyph(std::uint8_t code);
// The nearest plain ASCII character to a code's glyph, for terminals whose
// character set lacks the glyph: letters without their accents, lines and
// corners as - | +, blocks and shades as #.
char Cp850Ascii(std::uint8_t code);
// The code page 850 code of a character, if the code page has it.
std::optional<std::uint8_t> Cp850FromUnicode(char32_t ch);
// UTF-8 text to code page 850; characters the code page lacks, and bytes
// that are not valid UTF-8, become '?'. Line ends become CR LF, as the
// console writes them.
std::string Utf8ToCp850(std::string_view utf8);
// What a text taken from the host is.
enum class HostText {
  kName,   // a name shown inside a line (a directory)
  kLabel,  // a volume label, the computer's name
  kLines,  // lines a program wrote (the command interpreter's output)
};
// A text the program takes from the host (UTF-8) in code page 850, as DOS
// shows it: characters the code page lacks, and bytes that are not valid
// UTF-8, as '?'; control codes as their glyphs, never as controls, but for
// the bell and backspace, which the console would act on and become '?'.
// A name's line ends are odd characters ('?') that move nothing; lines keep
// theirs, as CR LF. A label is in upper case, accented letters too, and
// has at most the 11 characters of a label.
std::string FromHost(std::string_view utf8, HostText what);
// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t ch);

}  // namespace chato
