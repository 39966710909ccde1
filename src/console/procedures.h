// The small procedures every scene shares, the question idioms, and the
// helpers for the script's recurring pairs (a line and its pause).
#pragma once

#include <bitset>
#include <cstdint>
#include <string_view>

#include "console/console.h"
#include "console/text.h"

namespace chato {

// A set of keys (characters) a question accepts.
class KeySet {
 public:
  constexpr KeySet() = default;
  static KeySet Range(char first, char last);
  static KeySet Of(std::string_view keys);
  bool Contains(char key) const { return bits_.test(static_cast<std::uint8_t>(key)); }
  bool empty() const { return bits_.none(); }

 private:
  std::bitset<256> bits_;
};

void SetCursorVisible(bool visible);
std::uint8_t TruncToByte(double x);
void WriteCentered(std::uint8_t row, std::string_view text);
std::int16_t RandomBetween(std::int16_t a, std::int16_t b);
LongText TrimSpaces(std::string_view text);
LongText UpperText(std::string_view text);
char UpperChar(char c);  // the UpperText rule for one key
void FlushKeys();

// FlushKeys, then keys (upper-cased) until one is in the set; returns it.
char KeyQuestion(const KeySet& keys);
// KeyQuestion over "S" and "N".
char YesNoQuestion();
bool IsYesNo(char key);

// What a typed answer does to the line before storing it.
enum class AnswerForm { AsTyped, Trimmed, Upper, TrimmedUpper };
template <std::size_t N>
void TypedAnswer(std::string_view prompt, Text<N>& field, AnswerForm form) {
  WriteText(prompt);
  LongText line = ReadLine(static_cast<std::uint8_t>(N));
  if (form == AnswerForm::Trimmed || form == AnswerForm::TrimmedUpper) line = TrimSpaces(line);
  if (form == AnswerForm::Upper || form == AnswerForm::TrimmedUpper) line = UpperText(line);
  field = line;
}

// The script's pairs: a line (or a piece of one) and the pause after it.
inline void Say(std::string_view line, std::uint16_t pause_ms) {
  WriteLine(line);
  Pause(pause_ms);
}
inline void SayPart(std::string_view piece, std::uint16_t pause_ms) {
  WriteText(piece);
  Pause(pause_ms);
}
// "Any key": one key read and forgotten.
inline void AwaitAnyKey() {
  FlushKeys();
  ReadKey();
}

}  // namespace chato
