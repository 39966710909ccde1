/*
 * Packs numbers and bytes for storage or text and reads them back: variable-length and
 * little-endian integers, a running CRC-32 and Base64. The writers append to the caller's string,
 * and ByteReader walks such bytes from a position that moves past whatever it has read, even when
 * a Varint then fails. Malformed input gives an empty optional.
 */
#include "record/codecs.h"

#include <array>

namespace chato::codecs {
namespace {

std::array<std::uint32_t, 256> MakeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}

constexpr std::string_view kUrlDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr std::string_view kStandardDigits =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int UrlDigitValue(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '-') return 62;
  if (c == '_') return 63;
  return -1;
}

}  // namespace

// Seven bits a byte, lowest first, the top bit set on each byte but the last: 300 becomes AC 02,
// and 0 still takes one byte.
void PutVarint(std::string& out, std::uint64_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<char>((v & 0x7F) | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<char>(v));
}

void PutLittle(std::string& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The caller makes sure that `at + bytes` lies within `in` and that `bytes` is at most 4.
std::uint32_t GetLittle(std::string_view in, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= std::uint32_t{static_cast<std::uint8_t>(in[at + i])} << (8 * i);
  return v;
}

std::optional<std::uint8_t> ByteReader::Byte() {
  if (at_ >= in_.size()) return std::nullopt;
  return static_cast<std::uint8_t>(in_[at_++]);
}

std::optional<std::uint64_t> ByteReader::Varint(int bits, bool* absurd) {
  std::uint64_t v = 0;
  for (int shift = 0;; shift += 7) {
    const auto b = Byte();
    if (!b) return std::nullopt;
    // A payload must fit the bits still free: with 32 bits, the fifth byte (shift 28) may hold at
    // most 15. The first byte skips the test, as shifting by all 64 bits would be undefined.
    if (shift >= bits || (shift > 0 && (std::uint64_t{*b & 0x7Fu} >> (bits - shift)) != 0)) {
      *absurd = true;
      return std::nullopt;
    }
    v |= std::uint64_t{*b & 0x7Fu} << shift;
    if ((*b & 0x80) == 0) return v;
  }
}

std::optional<std::string_view> ByteReader::Bytes(std::size_t n) {
  // Subtracting avoids the wrap that `at_ + n` could have with a huge n.
  if (in_.size() - at_ < n) return std::nullopt;
  const std::string_view out = in_.substr(at_, n);
  at_ += n;
  return out;
}

// Takes and returns the raw register, so data can come in pieces; any inversion at the start or
// end is the caller's.
std::uint32_t Crc32Update(std::uint32_t crc, std::string_view bytes) {
  static const std::array<std::uint32_t, 256> table = MakeCrcTable();
  for (const char ch : bytes) crc = table[(crc ^ static_cast<std::uint8_t>(ch)) & 0xFF] ^ (crc >> 8);
  return crc;
}

std::string Base64Encode(std::string_view bytes, Base64Alphabet alphabet) {
  const std::string_view digits = alphabet == Base64Alphabet::kUrl ? kUrlDigits : kStandardDigits;
  const bool padded = alphabet == Base64Alphabet::kStandard;
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t left = bytes.size() - i;
    std::uint32_t group = std::uint32_t{static_cast<std::uint8_t>(bytes[i])} << 16;
    if (left > 1) group |= std::uint32_t{static_cast<std::uint8_t>(bytes[i + 1])} << 8;
    if (left > 2) group |= static_cast<std::uint8_t>(bytes[i + 2]);
    out += digits[(group >> 18) & 63];
    out += digits[(group >> 12) & 63];
    // One last byte gives two digits: FF is "_w" in the URL alphabet, "/w==" in the standard one.
    if (left > 1)
      out += digits[(group >> 6) & 63];
    else if (padded)
      out += '=';
    if (left > 2)
      out += digits[group & 63];
    else if (padded)
      out += '=';
  }
  return out;
}

std::optional<std::string> Base64UrlDecode(std::string_view text) {
  // A lone last digit carries six bits, too few for a byte.
  if (text.size() % 4 == 1) return std::nullopt;
  std::string out;
  out.reserve(text.size() * 3 / 4);
  std::uint32_t acc = 0;
  int bits = 0;
  for (const char c : text) {
    const int v = UrlDigitValue(c);
    if (v < 0) return std::nullopt;
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((acc >> bits) & 0xFF));
    }
  }
  // The bits left over are padding: zero in the one text each byte string has.
  if ((acc & ((1u << bits) - 1)) != 0) return std::nullopt;
  return out;
}

}  // namespace chato::codecs
