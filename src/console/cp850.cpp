#include "console/cp850.h"

#include <array>
#include <string_view>

#include "console/utf8.h"

namespace chato {
namespace {

constexpr std::array<char16_t, 32> kLow{0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
                                        0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
                                        0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
                                        0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

constexpr std::array<char16_t, 128> kHigh{
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0,  // B0
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE,  // D0
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,  // E0
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4,
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,  // F0
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0};

// Row by row as kLow and kHigh.
constexpr std::string_view kLowAscii = " oov***.#o#mfdd*><|!PS_|^v><L-^v";
// Each string is one row of 16 codes: 0x82 takes index 2, an 'e', and 0xDB takes index 0x5B, a
// '#'.
constexpr std::string_view kHighAscii =
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUoLOxf"
    "aiounNao?R-%%!<>"
    "###|+AAAc+|++cY+"
    "++++-+aA+++++=+*"
    "dDEEEiIII++##|I#"
    "OsOOoOupPUUUyY-'"
    "-+=%PS/,o\".132# ";
// A character dropped or added in either string would shift the codes after it, and Cp850Ascii
// indexes without a bounds check.
static_assert(kLowAscii.size() == 32 && kHighAscii.size() == 128);

}  // namespace

char Cp850Ascii(std::uint8_t code) {
  if (code < 0x20) return kLowAscii[code];
  if (code == 0x7F) return '^';
  if (code < 0x80) return static_cast<char>(code);
  return kHighAscii[code - 0x80];
}

char32_t Cp850Glyph(std::uint8_t code) {
  if (code < 0x20) return kLow[code];
  if (code == 0x7F) return 0x2302;  // the little house
  if (code < 0x80) return code;
  // The soft hyphen is drawn as a dash on the PC; terminals would draw nothing.
  if (code == 0xF0) return 0x2010;
  return kHigh[code - 0x80];
}

// Past ASCII only kHigh is searched, so U+263A, whose glyph sits in the control range, gives
// nullopt, and U+00B6, which is in both tables, gives 0xF4 rather than 0x14. No character comes
// back as a code below 0x20.
std::optional<std::uint8_t> Cp850FromUnicode(char32_t ch) {
  if (ch >= 0x20 && ch < 0x7F) return static_cast<std::uint8_t>(ch);
  if (ch == 0x00AD) return 0xF0;
  for (std::size_t i = 0; i < kHigh.size(); ++i)
    if (kHigh[i] == ch) return static_cast<std::uint8_t>(0x80 + i);
  return std::nullopt;
}

// The lead byte carries the length and the top bits, each following byte six more bits. U+00E9
// becomes C3 A9: 0xE9 >> 6 is 3, and its low six bits are 0x29.
void AppendUtf8(std::string& out, char32_t ch) {
  if (ch < 0x80) {
    out.push_back(static_cast<char>(ch));
  } else if (ch < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (ch >> 6)));
    out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  } else if (ch < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (ch >> 12)));
    out.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (ch >> 18)));
    out.push_back(static_cast<char>(0x80 | ((ch >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  }
}

std::string Utf8ToCp850(std::string_view utf8) {
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const Utf8Read read = ReadUtf8(utf8.substr(i));
    if (read.kind != Utf8Read::Kind::kCharacter) {
      out.push_back('?');
      // Only one byte is skipped, so a good character right after a bad byte is still read.
      ++i;
      continue;
    }
    i += read.length;
    const char32_t ch = read.ch;
    if (ch == '\n') {
      out += "\r\n";
    } else if (ch == '\r' || ch == '\t' || ch >= 0x20) {
      // Other controls (ESC and company) are kept as codes: the screen shows
      // them as glyphs and they never reach the terminal as controls.
      auto code = Cp850FromUnicode(ch);
      out.push_back(ch == '\r' ? '\r' : ch == '\t' ? '\t' : code ? static_cast<char>(*code) : '?');
    } else {
      out.push_back(static_cast<char>(ch));
    }
  }
  return out;
}

namespace {

// The capital of a code page 850 letter, where the code page has one: the
// letters of Latin-1 lie a row (0x20) after their capitals, and the dotless
// i is the capital I's.
std::uint8_t Capital(std::uint8_t code) {
  if (code >= 'a' && code <= 'z') return static_cast<std::uint8_t>(code - 'a' + 'A');
  if (code < 0x80) return code;
  const char32_t ch = kHigh[code - 0x80];
  if (ch == 0x0131) return 'I';
  if (ch < 0x00E0 || ch > 0x00FE || ch == 0x00F7) return code;
  return Cp850FromUnicode(ch - 0x20).value_or(code);
}

}  // namespace

std::string FromHost(std::string_view utf8, HostText what) {
  constexpr std::size_t kLabelLength = 11;
  std::string flat;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    const bool line_end = c == '\n' || c == '\r';
    if (what == HostText::kLines) {
      // A line ends in LF or CR LF: either way the console's CR LF.
      if (c != '\r' || i + 1 == utf8.size() || utf8[i + 1] != '\n') flat.push_back(c);
    } else {
      // A line end in a name is one odd character, not the two of a DOS line.
      flat.push_back(line_end ? '?' : c);
    }
  }
  std::string out;
  for (char c : Utf8ToCp850(flat)) {
    if (what == HostText::kLabel && out.size() == kLabelLength) break;
    if (c == 7 || c == 8) c = '?';
    if (what == HostText::kLabel) c = static_cast<char>(Capital(static_cast<std::uint8_t>(c)));
    out.push_back(c);
  }
  return out;
}

}  // namespace chato
