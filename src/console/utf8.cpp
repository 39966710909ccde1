/*
 * Decodes the first UTF-8 character of a run of bytes: the lead byte gives the length, each
 * continuation byte adds six bits, and a range check settles whether the value is a character.
 */
#include "console/utf8.h"

namespace chato {
namespace {

bool IsCharacter(char32_t ch, std::size_t length) {
  // The least value each length may encode, indexed by length. C0 8A decodes to 0x0A, below the
  // 0x80 for two bytes, so it is refused.
  constexpr char32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
  return ch >= kLeast[length] && ch <= 0x10FFFF && (ch < 0xD800 || ch > 0xDFFF);
}

}  // namespace

Utf8Read ReadUtf8(std::string_view bytes) {
  if (bytes.empty()) return {Utf8Read::Kind::kShort};
  const auto lead = static_cast<unsigned char>(bytes[0]);
  char32_t ch = 0;
  std::size_t length = 1;
  if (lead < 0x80) return {Utf8Read::Kind::kCharacter, lead, 1};
  if ((lead & 0xE0) == 0xC0) {
    ch = lead & 0x1Fu, length = 2;
  } else if ((lead & 0xF0) == 0xE0) {
    ch = lead & 0x0Fu, length = 3;
  } else if ((lead & 0xF8) == 0xF0) {
    ch = lead & 0x07u, length = 4;
  } else {
    return {};
  }
  for (std::size_t k = 1; k < length; ++k) {
    if (k == bytes.size()) return {Utf8Read::Kind::kShort};
    const auto c = static_cast<unsigned char>(bytes[k]);
    if ((c & 0xC0) != 0x80) return {};
    ch = (ch << 6) | (c & 0x3Fu);
  }
  if (!IsCharacter(ch, length)) return {};
  return {Utf8Read::Kind::kCharacter, ch, length};
}

}  // namespace chato
