// A typed character as the PC's keyboard has it, for every keyboard the
// program reads (a terminal's, the page's): the same character gives the
// same keys in both editions.
#pragma once

#include <cstdint>
#include <deque>

namespace chato {

// The combining diacritical marks: accents, never characters of their own.
constexpr bool IsAccent(char32_t ch) { return ch >= 0x0300 && ch <= 0x036F; }

class Typist {
 public:
  // Appends the keys for a character: its code page 850 code; for a
  // letter the code page lacks, the nearest letters it has ("Ł" as "L",
  // "œ" as "oe", "ế" as "ê"); nothing for any other character it lacks
  // (emoji, the euro sign, other scripts). An accent that follows its
  // letter, as decomposed text has it, joins the letter still waiting in
  // `keys` where the code page has the pair ("e" then U+0301 is "é") and
  // is dropped otherwise.
  void Type(char32_t ch, std::deque<std::uint8_t>& keys);
  // A key that is no character came: no accent joins across it.
  void Interrupt() { last_ = 0; }

 private:
  std::uint8_t last_ = 0;  // the code of the character typed last, while an accent may join it
};

}  // namespace chato
