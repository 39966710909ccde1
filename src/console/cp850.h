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
// A name (UTF-8) as DOS shows a volume label: code page 850, letters in
// upper case, at most the 11 characters of a label. Control codes stay
// glyphs, as in any name, but for the four that act when written (the
// bell, backspace, the line ends), which become '?'.
std::string VolumeName(std::string_view utf8);
// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t ch);

}  // namespace chato
