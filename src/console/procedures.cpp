/*
 * Builds the scenes' shared steps from the console facade's calls: centred text, timed tones,
 * random draws, text clean-up and questions answered by a key. Keys pass through UpperChar before
 * a KeySet is asked, so a letter in a set must be upper case to match. The cursor, the colours and
 * the generator all live behind the facade.
 */
#include "console/procedures.h"

#include <cmath>
#include <utility>

namespace chato {

std::uint8_t TruncToByte(double x) {
  const auto whole = static_cast<long long>(std::trunc(x));
  return static_cast<std::uint8_t>(static_cast<unsigned long long>(whole) & 0xFFu);
}

void WriteCentered(std::uint8_t row, std::string_view text) {
  // An 11-character text gives 34.5, which TruncToByte cuts to column 34.
  const double column = (80.0 - static_cast<double>(text.size())) / 2.0;
  MoveCursor(TruncToByte(column), row);
  WriteLine(text);
}

void ReturnToDos() {
  DosColours();
  ClearScreen();
  EndProgram(0);
}

void Tone(std::uint16_t hz, std::uint16_t ms) {
  ToneOn(hz);
  Pause(ms);
  ToneOff();
}

std::uint16_t ReseedAndDraw(std::uint16_t n) {
  ReseedFromClock();
  return RandomBelow(n);
}

std::int16_t RandomBetween(std::int16_t a, std::int16_t b) {
  ReseedFromClock();
  if (b < a) std::swap(a, b);
  if (a == b) return a;
  const auto range = static_cast<std::uint16_t>(b + 1);
  std::int16_t r;
  // Draws below a are thrown away: for 3 and 5 it draws from 0 to 5 until it gets at least 3.
  // Seeding stays outside the loop, as an unchanged clock would bring back the same refused draw.
  do {
    r = static_cast<std::int16_t>(RandomBelow(range));
  } while (r < a);
  return r;
}

LongText TrimSpaces(std::string_view text) {
  LongText copy(text);
  std::string_view s = copy;
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return LongText(s);
}

void AnswerRow::MoveThere() const {
  MoveCursor(1, row_ != 0 ? row_ : static_cast<std::uint8_t>(CursorRow() - 1));
}

char UpperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

LongText UpperText(std::string_view text) {
  LongText result;
  for (char c : text.substr(0, LongText::kCapacity)) result.Push(UpperChar(c));
  return result;
}

char NextKeyIn(const KeySet& keys) {
  char key;
  do {
    key = UpperChar(ReadKey());
  } while (!keys.Contains(key));
  return key;
}

char KeyQuestion(const KeySet& keys) {
  FlushKeys();
  return NextKeyIn(keys);
}

char KeyQuestion(const KeySet& keys, void (*complaint)()) {
  FlushKeys();
  for (;;) {
    const char key = UpperChar(ReadKey());
    if (keys.Contains(key)) return key;
    complaint();
  }
}

bool IsYesNo(char key) { return key == 'S' || key == 'N'; }

char YesNoQuestion() { return KeyQuestion(KeySet::Of("SN")); }

}  // namespace chato
