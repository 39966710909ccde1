// UTF-8, read one character at a time: the one reader for every text that
// comes in (a terminal's keys, the page's, the names and outputs handed
// to the program, the fonts' tables).
#pragma once

#include <cstddef>
#include <string_view>

namespace chato {

struct Utf8Read {
  enum class Kind {
    kCharacter,  // `ch`, `length` bytes long
    kShort,      // a character's valid start, cut off by the end of the bytes
    kInvalid,    // the first byte starts no character
  };
  Kind kind = Kind::kInvalid;
  char32_t ch = 0;
  std::size_t length = 0;
};

// The character at the start of `bytes`. Invalid: a stray continuation
// byte, a lead byte no character has, a sequence broken off by a byte
// that does not continue it, or a form that is no character (overlong,
// as a disguised line end or ESC would be; a surrogate; past the end of
// Unicode). A reader skips that one byte and reads on from the next.
Utf8Read ReadUtf8(std::string_view bytes);

}  // namespace chato
