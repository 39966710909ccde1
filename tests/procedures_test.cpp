/*
 * Checks the console's procedures against the exact values, screen rows and sounds they must give.
 * The number, text and generator tests call plain functions. The rest run on a fixture whose vp
 * plays the machine: a test scripts its clock and keys first, makes the call, then looks at the
 * rows, the tones or the keys left. Screen, clock and generator state carry over from one step of
 * a test to the next, so the order of steps counts.
 */
#include "console/procedures.h"

#include <gtest/gtest.h>

#include "console/random.h"
#include "scene_test.h"

namespace chato::testing {
namespace {

// The fraction goes first, then the low byte is kept: -87.5 becomes -87, and 256 - 87 is 169.
// Rounding down would give 168 there, and 255 for -0.5.
TEST(TruncToByte, DropsTheFractionTowardZeroModulo256) {
  const std::pair<double, int> cases[] = {{34.5, 34},   {40, 40},   {-1, 255},
                                          {-87.5, 169}, {256.9, 0}, {-0.5, 0}};
  for (auto [x, want] : cases) EXPECT_EQ(TruncToByte(x), want) << x;
}

TEST(TrimSpaces, RemovesOnlyOuterBlanks) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""}, {"    ", ""}, {"  two words  ", "two words"}, {"\tx ", "\tx"}, {" a  b ", "a  b"}};
  for (auto [in, want] : cases) EXPECT_EQ(TrimSpaces(in).view(), want) << '"' << in << '"';
}

TEST(UpperText, ChangesOnlyAsciiLetters) {
  EXPECT_EQ(UpperText("abc xyz 09!{}`~ \x82\xa0\xe1").view(), "ABC XYZ 09!{}`~ \x82\xa0\xe1");
  EXPECT_EQ(UpperChar('m'), 'M');
  EXPECT_EQ(UpperChar('\xa0'), '\xa0');
}

TEST(Generator, MatchesTheFormulaBitForBit) {
  // Each field fills one byte of the seed: 30 is 1e, 45 is 2d, 13 is 0d, 7 is 07.
  const TimeOfDay t{13, 7, 30, 45};
  EXPECT_EQ(SeedFromTimeOfDay(t), 0x1e2d0d07u);  // seconds, hundredths, hours, minutes
  Generator g{SeedFromTimeOfDay(t)};
  // Each draw moves the generator on, so these values hold only in this order.
  EXPECT_EQ(g.Below(10), 4);
  EXPECT_EQ(g.Below(3), 2);
  EXPECT_EQ(g.Below(100), 84);
  EXPECT_EQ(g.Below(65535), 1397);
  EXPECT_EQ(g.Below(0), 0);
}

// The console's own texts, not the program's: no subtitles wanted.
class ConsoleTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    captions_are_the_programs = false;
  }
};

// A draw must scale with its limit, not be a remainder: from one seed, 7 of 12 has to become 7 / 3
// = 2 of 4, where a remainder would give 3.
TEST_F(ConsoleTest, TwoReseedsInOneHundredthGiveTheSameSeed) {
  for (int hundredth = 0; hundredth < 100; hundredth += 7) {
    vp.SetTimeOfDay({9, 41, 17, static_cast<std::uint8_t>(hundredth)});
    ReseedFromClock();
    const int r = RandomBelow(12);
    ReseedFromClock();
    EXPECT_EQ(RandomBelow(4), r / 3);
  }
}

TEST_F(ConsoleTest, RandomBetween) {
  vp.SetTimeOfDay(TimeOfDayDrawing(8, 6));
  // The bounds may come in either order. Both calls give 6 because each seeds afresh from a clock
  // that stands still.
  EXPECT_EQ(RandomBetween(7, 4), 6);
  EXPECT_EQ(RandomBetween(4, 7), 6);
  EXPECT_EQ(RandomBetween(5, 5), 5);
  // Values below the lower bound are drawn again, without re-seeding.
  vp.SetTimeOfDay(TimeOfDayWhere([](Generator g) { return g.Below(8) == 1 && g.Below(8) == 5; }));
  // The first draw, 1, is under the lower bound 4 and is thrown away; the second, 5, is taken.
  EXPECT_EQ(RandomBetween(4, 7), 5);
  // 5..5 draws nothing: the next draw continues where the first left off.
  Generator g{SeedFromTimeOfDay(vp.Now())};
  // Replays the refused 1 and the accepted 5, so g stands where the console's generator does.
  // RandomBelow must not seed by itself, or the two would part.
  g.Below(8);
  g.Below(8);
  EXPECT_EQ(RandomBelow(1000), g.Below(1000));
}

// The column is 40 less half the length, rounded up: 11 characters give 40 - 6 = 34, and 78 give
// 40 - 39 = 1. Columns count from 1, find from 0.
TEST_F(ConsoleTest, WriteCenteredStartsLeftOfTheCentre) {
  const std::pair<std::size_t, int> cases[] = {{11, 34}, {10, 35}, {1, 39}, {78, 1}};
  for (auto [length, column] : cases) {
    MoveCursor(5, 5);
    WriteCentered(12, std::string(length, 'x'));
    EXPECT_EQ(Row(12).find('x'), static_cast<std::size_t>(column - 1)) << length;
    ClearScreen();
  }
  // From 79 characters on, that sum gives column 0 or less, so the text starts at the cursor, here
  // on row 3, and row 12 is not used.
  for (std::size_t length : {79u, 80u, 81u, 82u, 200u}) {
    MoveCursor(1, 3);
    WriteCentered(12, std::string(length, 'y'));
    EXPECT_EQ(Row(3).substr(0, 5), "yyyyy") << length;
    ClearScreen();
  }
}

// An arrow key is queued as a zero and a scan code. Were only the zero discarded, Up's 0x48 would
// be read next as the letter H.
TEST_F(ConsoleTest, FlushKeysDiscardsBothHalvesOfATwoPartKey) {
  FlushKeys();  // nothing queued: returns at once
  vp.SpecialAt(0, kUp);
  vp.TypeAt(0, "a");
  FlushKeys();
  EXPECT_EQ(vp.KeysLeft(), 0u);
}

// A refused tone leaves the one before it sounding and records no event. The PC timer's 16-bit
// divisor reaches down to about 18.2 Hz, hence 18 is refused and 19 taken.
TEST_F(ConsoleTest, ToneOnIgnoresWhatTheSpeakerCannotSound) {
  ToneOn(440);
  ToneOn(10);
  ToneOn(0);
  ToneOn(18);
  ToneOn(19);
  ToneOff();
  EXPECT_EQ(vp.tones, (std::vector<ToneEvent>{{0, 440}, {0, 19}, {0, 0}}));
}

TEST_F(ConsoleTest, BellBeepsAndWritesNothing) {
  WriteText("a\ab");
  EXPECT_EQ(Row(1), "ab");
  EXPECT_EQ(vp.beeps.size(), 1u);
}

TEST_F(ConsoleTest, KeyQuestionIgnoresKeysOutsideItsSet) {
  vp.Type("x9s");
  EXPECT_EQ(YesNoQuestion(), 'S');
  vp.Type("7a");
  EXPECT_EQ(KeyQuestion(LetterKeysAE), 'A');
  EXPECT_EQ(NonEmptyTail(), std::vector<std::string>{});  // no echo
}

TEST_F(ConsoleTest, AComplainingKeyQuestionComplainsOncePerRefusedKey) {
  vp.TypeAt(0, "already typed");  // flushed
  vp.Type("x1n");
  // Static so that a lambda without captures can reach it; set to zero apart from its declaration
  // because it outlives a run of the test.
  static int complaints;
  complaints = 0;
  EXPECT_EQ(KeyQuestion(KeySet::Of("SN"), [] { ++complaints; }), 'N');
  EXPECT_EQ(complaints, 2);
  EXPECT_EQ(vp.KeysLeft(), 0u);
}

// Typed lines, the form, and what the field keeps; each blank line is
// asked again on the same row.
struct Answer {
  // Typed in order; only the last is an answer, the ones before it are blank and make the question
  // come back.
  std::vector<std::string> lines;
  AnswerForm form;
  std::string kept;
  std::string shown;
  friend void PrintTo(const Answer& c, std::ostream* os) { *os << '"' << c.lines.back() << '"'; }
};
using TypedAnswerTest = CasesOf<ConsoleTest, Answer>;

TEST_P(TypedAnswerTest, AskedAgainInPlaceWhileBlank) {
  const Answer& c = GetParam();
  for (const std::string& line : c.lines) vp.Line(line);
  Text<18> field;
  WriteLine("a question");
  WriteLine();
  // The question is on row 1 and the empty line on row 2, so the answer goes to row 2 and the
  // cursor must be back on row 3 after each try, or the next one would land elsewhere.
  TypedAnswerInPlace(AnswerRow::AboveCursor(), "-> ", field, c.form);
  EXPECT_EQ(field, c.kept);
  EXPECT_EQ(NonEmptyTail(), (Lines{"a question", c.shown}));
  EXPECT_EQ(CursorRow(), 3);
  // And on a fixed row, wherever the cursor is.
  for (const std::string& line : c.lines) vp.Line(line);
  TypedAnswerInPlace(AnswerRow::Fixed(5), "again ", field, c.form);
  EXPECT_EQ(field, c.kept);
  EXPECT_EQ(Row(5), "again " + c.shown.substr(3));
  EXPECT_EQ(CursorRow(), 6);
}

// The form changes what the field keeps, not what the screen shows: " ze " is kept as "ZE" but
// stays on the row as typed.
INSTANTIATE_TEST_SUITE_P(
    EveryForm, TypedAnswerTest,
    ::testing::Values(Answer{{"", "   ", "  Zeca  "}, AnswerForm::AsTyped, "  Zeca  ", "->   Zeca"},
                      Answer{{"  ", " Ze ca "}, AnswerForm::Trimmed, "Ze ca", "->  Ze ca"},
                      Answer{{"", " ze "}, AnswerForm::TrimmedUpper, "ZE", "->  ze"},
                      // cut to the field's 18 first, so these blanks leave nothing; the new
                      // answer covers only as much of the old one as it needs
                      Answer{{std::string(18, ' ') + "x", "y"},
                             AnswerForm::Trimmed,
                             "y",
                             "-> y" + std::string(17, ' ') + "x"}));

TEST_F(ConsoleTest, ABreakEndsTheProgramAfterCaretC) {
  vp.BreakAt(500);
  WriteText("abc");
  Pause(1000);
  // The break falls due halfway through the pause, yet the program ends here, at the next write,
  // before its text is put out.
  EXPECT_EQ(ExitCodeOf([] { WriteLine("never"); }), 255);
  EXPECT_EQ(Row(1), "abc^C");
  EXPECT_EQ(CursorRow(), 2);
}

}  // namespace
}  // namespace chato::testing
