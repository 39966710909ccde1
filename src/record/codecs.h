// The small codecs a record is made of: little-endian numbers and varints,
// the CRC-32 that seals it, and base64 in both alphabets (the link's
// base64url, and the standard one the site tool packs files in).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace chato::codecs {

// Seven bits a byte, low first, the top bit saying more follow.
void PutVarint(std::string& out, std::uint64_t v);
void PutLittle(std::string& out, std::uint32_t v, int bytes);
std::uint32_t GetLittle(std::string_view in, std::size_t at, int bytes);

// Reads bytes front to back; any read past the end gives nothing.
class ByteReader {
 public:
  explicit ByteReader(std::string_view in) : in_(in) {}
  bool AtEnd() const { return at_ == in_.size(); }
  std::size_t Offset() const { return at_; }
  std::optional<std::uint8_t> Byte();
  // At most `bits` bits; a longer one sets *absurd (an absurd number, not
  // a short read).
  std::optional<std::uint64_t> Varint(int bits, bool* absurd);
  std::optional<std::string_view> Bytes(std::size_t n);

 private:
  std::string_view in_;
  std::size_t at_ = 0;
};

// The CRC-32 of zlib. The running form starts from ~0 and ends with ~.
std::uint32_t Crc32Update(std::uint32_t crc, std::string_view bytes);
inline std::uint32_t Crc32(std::string_view bytes) { return ~Crc32Update(~0u, bytes); }

enum class Base64Alphabet {
  kUrl,       // '-' and '_', no padding: safe in a link's fragment
  kStandard,  // '+' and '/', padded with '=': what atob() reads
};
std::string Base64Encode(std::string_view bytes, Base64Alphabet alphabet = Base64Alphabet::kUrl);
// base64url without padding only; nothing when any character is not one
// of its digits or the text is not the one text some bytes have.
std::optional<std::string> Base64UrlDecode(std::string_view text);

}  // namespace chato::codecs
