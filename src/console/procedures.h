// The small procedures every scene shares, the question idioms, and the
// helpers for the script's recurring pairs (a line and its pause).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "console/console.h"
#include "console/text.h"

namespace chato {

// A set of keys (characters) a question accepts.
class KeySet {
 public:
  constexpr KeySet() = default;
  static constexpr KeySet Range(char first, char last) {
    KeySet set;
    for (int c = static_cast<std::uint8_t>(first); c <= static_cast<std::uint8_t>(last); ++c)
      set.Add(static_cast<std::uint8_t>(c));
    return set;
  }
  static constexpr KeySet Of(std::string_view keys) {
    KeySet set;
    for (char c : keys) set.Add(static_cast<std::uint8_t>(c));
    return set;
  }
  constexpr bool Contains(char key) const {
    const auto k = static_cast<std::uint8_t>(key);
    return (words_[k / 64] >> (k % 64) & 1) != 0;
  }
  constexpr bool empty() const { return (words_[0] | words_[1] | words_[2] | words_[3]) == 0; }

 private:
  constexpr void Add(std::uint8_t k) { words_[k / 64] |= std::uint64_t{1} << (k % 64); }
  std::array<std::uint64_t, 4> words_{};
};

std::uint8_t TruncToByte(double x);
void WriteCentered(std::uint8_t row, std::string_view text);
std::int16_t RandomBetween(std::int16_t a, std::int16_t b);
LongText TrimSpaces(std::string_view text);
LongText UpperText(std::string_view text);
char UpperChar(char c);  // the UpperText rule for one key

// The standing scheme: yellow on blue.
inline void NormalColours() {
  SetTextColour(kYellow);
  SetBackColour(kBlue);
}
// The command prompt's light grey on black.
inline void DosColours() {
  SetTextColour(kLightGrey);
  SetBackColour(kBlack);
}
// The end of every normal run: the prompt's colours on a clear screen,
// exit code 0.
[[noreturn]] void ReturnToDos();

// A tone of fixed length; the speaker is silent again when it returns.
void Tone(std::uint16_t hz, std::uint16_t ms);

// The two kinds of draw. Some scenes seed afresh from the clock right
// before drawing; others go on with the sequence of the last seeding, so
// what they draw depends on everything drawn since.
std::uint16_t ReseedAndDraw(std::uint16_t n);
inline std::uint16_t DrawNext(std::uint16_t n) { return RandomBelow(n); }

// Keys (upper-cased) until one is in the set; returns it. No flush: keys
// typed ahead count.
char NextKeyIn(const KeySet& keys);
// FlushKeys, then keys (upper-cased) until one is in the set; returns it.
char KeyQuestion(const KeySet& keys);
// The same, but every refused key is answered with `complaint` (a beep of
// some kind) before the next one is read.
char KeyQuestion(const KeySet& keys, void (*complaint)());
// KeyQuestion over "S" and "N".
char YesNoQuestion();
bool IsYesNo(char key);
// The console's short beep: the bell character, which shows nothing.
inline void RingTheBell() { WriteText("\a"); }

// What a typed answer does to the line before storing it.
enum class AnswerForm { AsTyped, Trimmed, TrimmedUpper };

// The prompt (the typing follows it on its row), the line editor with the
// field's capacity, then the form; the result is stored in the field.
template <std::size_t N>
void TypedAnswer(std::string_view prompt, Text<N>& field, AnswerForm form) {
  WriteText(prompt);
  // Cut to the capacity first, then trimmed: leading blanks use up room.
  LongText line = ReadLine(static_cast<std::uint8_t>(N));
  if (form != AnswerForm::AsTyped) line = TrimSpaces(line);
  if (form == AnswerForm::TrimmedUpper) line = UpperText(line);
  field = line;
}

// Where an answer that is asked again in place sits: a fixed row, or the
// row above the cursor, which is the row of the last answer once the line
// editor has ended its line (and, the first time, the blank line the
// question wrote for it).
class AnswerRow {
 public:
  static constexpr AnswerRow Fixed(std::uint8_t row) { return AnswerRow(row); }
  static constexpr AnswerRow AboveCursor() { return AnswerRow(0); }
  void MoveThere() const;

 private:
  constexpr explicit AnswerRow(std::uint8_t row) : row_(row) {}
  std::uint8_t row_;  // 0: the row above the cursor
};

// A TypedAnswer from column 1 of `row`, asked again there while it is blank
// (empty once trimmed, whatever the form keeps): the new prompt covers the
// old one.
template <std::size_t N>
void TypedAnswerInPlace(AnswerRow row, std::string_view prompt, Text<N>& field, AnswerForm form) {
  do {
    row.MoveThere();
    TypedAnswer(prompt, field, form);
  } while (TrimSpaces(field).empty());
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
