// The bytes of a record, format by format, for the writer (format.cpp)
// and the readers (readers.cpp). Little-endian throughout.
//
// Format 2 (written now):
//   header   'c' 'h' 2, the behaviour number (varint), the word (a length byte, its bytes)
//   events   one tag byte each, then its fields:
//              key     0b00LLLLLL  the byte, varint ms since the last place
//              break   0b010LLLLL  varint ms since the last place
//              answer  0b011KKKKK  K the kind (AnswerKind); varint length, the bytes
//              time    0b1GOOOOOO  G: the guess runs; O the offset, zigzag,
//                                  63 meaning 63 plus a varint after the tag
//            L is the look: counted from the millisecond's start when the
//            ms moved, from the last place's look when it did not; all ones
//            (63 for a key, 31 for a break) means that plus a varint after
//            the tag.
//   trailer  keys (3 bytes), readings (2), answers (2), CRC-32 of all before (4)
// Keys come about a second apart, so a key is mostly four bytes; a reading
// of a real clock is one.
//
// Format 1 (read only): the header held the program's version instead of
// a behaviour number ('c' 'h' 1, a length byte and the version, the word);
// a break was 0b01LLLLLL with six bits of look; there were no answers; the
// trailer had no answer count (9 bytes).
#pragma once

#include <cstddef>
#include <cstdint>

namespace chato::layout {

inline constexpr std::uint8_t kMagic0 = 'c';
inline constexpr std::uint8_t kMagic1 = 'h';
inline constexpr std::uint8_t kFormat = 2;
inline constexpr std::size_t kTrailerBytes = 11;
inline constexpr std::size_t kFormat1TrailerBytes = 9;

inline constexpr std::uint32_t kMaxKeys = (1u << 24) - 1;
inline constexpr std::uint32_t kMaxReadings = (1u << 16) - 1;
inline constexpr std::uint32_t kMaxAnswers = (1u << 16) - 1;
inline constexpr std::uint32_t kDayHundredths = 24u * 3600 * 100;

inline constexpr std::uint8_t kKindMask = 0xC0;
inline constexpr std::uint8_t kKeyTag = 0x00;
inline constexpr std::uint8_t kBreakTag = 0x40;  // format 2: 0x40-0x5F
inline constexpr std::uint8_t kAnswerTag = 0x60;
inline constexpr std::uint8_t kTimeTag = 0x80;
inline constexpr std::uint8_t kRunsBit = 0x40;
inline constexpr std::uint8_t kSixBits = 0x3F;
inline constexpr std::uint8_t kFiveBits = 0x1F;
// The smallest key or break event: tag, a one-byte gap.
inline constexpr std::size_t kMinPlacedBytes = 2;

}  // namespace chato::layout
