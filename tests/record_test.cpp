/*
 * Checks how a recorded session, its keys, clock readings and answers from the host, becomes
 * bytes, then link text, and comes back unchanged. A writer takes entries in order of time and can
 * give a complete, decodable record at any moment; the decoder returns either a record or an error
 * text. The round trips come first, then the writer's limits, the text and link forms, and last
 * the damaged or senseless records, which must be refused with the right reason.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "record/behaviour.h"
#include "record/codecs.h"
#include "record/format.h"
#include "record/link.h"

namespace chato {
namespace {

// A record made of edge values. The readings touch both ends of the range allowed, half a day of
// hundredths either way: -4'320'000 and 4'319'999. The round trip and the refusal tests both start
// from it.
Record Sample() {
  Record r;
  r.format = 2;
  r.behaviour = kBehaviour;
  r.word = "nodisk";
  r.readings = {{false, 3'000'000}, {true, -4'320'000}, {true, 4'319'999},
                {false, 0},         {true, -31},        {false, 32}};
  // A place is a time in milliseconds and a second count that orders keys within the same
  // millisecond. The step from 1500 to kMaxGapMs + 1500 is exactly the longest gap allowed, and
  // 70000 does not fit in 16 bits.
  r.keys = {{{0, 0}, 'Z'},
            {{0, 5}, 'e'},
            {{1500, 0}, 'c'},
            {{1500, 62}, 'a'},
            {{1500, 200}, 13},
            {{kMaxGapMs + 1500, 70000}, 0},
            {{kMaxGapMs + 1500, 70001}, 0x48},
            {{kMaxGapMs + 1501, 0}, 0, true},
            {{kMaxGapMs + 1501, 40}, 0, true}};
  // The explicit length 15 keeps the zero between name and value; without it the string would end
  // after COMSPEC.
  r.answers = {{AnswerKind::kVolumeLabel, "VM"},
               {AnswerKind::kCurrentDirectory, "/home/mane"},
               {AnswerKind::kEnvironment, std::string("COMSPEC\0/bin/sh", 15)},
               {AnswerKind::kProgramOutput, std::string(3000, 'x') + "\r\n"},
               {AnswerKind::kNoVolumeLabel, ""}};
  return r;
}

// Compares field by field. A field added to Record has to be added here and in Sample, or its loss
// in the round trip would go unnoticed.
bool Same(const Record& a, const Record& b) {
  return a.format == b.format && a.behaviour == b.behaviour && a.word == b.word && a.keys == b.keys &&
         a.readings == b.readings && a.answers == b.answers;
}

// Counts from midnight, so the last value of a day is 8'639'999.
std::uint32_t Hundredths(TimeOfDay t) {
  return ((t.hours * 60u + t.minutes) * 60u + t.seconds) * 100u + t.hundredths;
}

// A real clock runs on with the program's timeline, give or take the
// moments the program spends between its pauses; a test's clock stands
// still. Either way a reading takes one byte, and comes back the same.
TEST(Record, AReadingOfAClockThatRunsOrStandsTakesOneByteAndComesBack) {
  for (const bool runs : {true, false}) {
    RecordWriter w("");
    std::vector<TimeOfDay> read;
    std::vector<std::uint64_t> at;
    std::uint64_t ms = 0;
    // Pauses run from 37 to 936 ms in an uneven but repeatable order. The running clock starts ten
    // seconds before midnight, the still one stays at 12:30.
    for (int i = 0; i < 300; ++i) {
      ms += 37 + (i * 7919) % 900;
      // Past midnight once, a few hundredths late now and then.
      const std::uint32_t h =
          runs ? (8'639'000 + static_cast<std::uint32_t>(ms / 10) + (i % 5 == 0 ? 3 : 0)) % 8'640'000
               : 4'500'000;
      read.push_back(TimeOfDay{static_cast<std::uint8_t>(h / 360000),
                               static_cast<std::uint8_t>(h / 6000 % 60),
                               static_cast<std::uint8_t>(h / 100 % 60), static_cast<std::uint8_t>(h % 100)});
      at.push_back(ms);
      // Header and closing counts keep their size, so the difference between two snapshots is the
      // entry alone. The first reading is exempt below: there is no earlier one to foretell it
      // from.
      const std::size_t before = w.Bytes().size();
      ASSERT_TRUE(w.AddReading(read.back(), ms));
      if (i > 0) {
        EXPECT_EQ(w.Bytes().size() - before, 1u) << i;
      }
    }
    const DecodedRecord d = DecodeRecord(w.Bytes());
    ASSERT_TRUE(d.record) << d.error;
    // The guess carries over from one reading to the next, so the readings must go through it from
    // the first on, with the times they were written at. One wrong reading would spoil those after
    // it, hence the ASSERT.
    ClockGuess guess;
    for (std::size_t i = 0; i < read.size(); ++i)
      ASSERT_EQ(Hundredths(guess.Reading(d.record->readings[i], at[i])), Hundredths(read[i])) << i;
  }
}

TEST(Record, EveryFieldComesBackFromItsBytesAndFromItsText) {
  const Record r = Sample();
  const std::string bytes = EncodeRecord(r);
  ASSERT_FALSE(bytes.empty());
  const DecodedRecord back = DecodeRecord(bytes);
  ASSERT_TRUE(back.record) << back.error;
  EXPECT_TRUE(Same(*back.record, r));
  const DecodedRecord from_link = DecodeRecordLink("https://example.org/chato/#r=" + RecordText(bytes));
  ASSERT_TRUE(from_link.record) << from_link.error;
  EXPECT_TRUE(Same(*from_link.record, r));
}

// With no key before it, the gap is the whole 1200 ms.
TEST(Record, AKeyAboutASecondAfterTheLastTakesFourBytes) {
  RecordWriter w("");
  const std::size_t empty = w.Bytes().size();
  ASSERT_TRUE(w.AddKey({1200, 3}, 'a'));
  EXPECT_EQ(w.Bytes().size() - empty, 4u);
}

TEST(Record, TheWriterRefusesWhatTheFormatCannotHold) {
  RecordWriter w("");
  ASSERT_TRUE(w.AddKey({100, 4}, 'a'));
  // Milliseconds are compared first, then the second count: {100, 3} is behind {100, 4}, and so is
  // {99, 9} despite its 9. An equal place is allowed, as the filling loop below relies on.
  EXPECT_FALSE(w.AddKey({100, 3}, 'b'));  // before the last place
  EXPECT_FALSE(w.AddKey({99, 9}, 'b'));   // likewise
  EXPECT_FALSE(w.AddKey({100 + kMaxGapMs + 1, 0}, 'b'));
  EXPECT_FALSE(w.AddReading(TimeOfDay{24, 0, 0, 0}, 100));  // no clock gives it
  // One more than the largest reading in Sample, which is accepted.
  EXPECT_FALSE(w.AddReading(RecordedReading{false, 4'320'000}));
  // A refused entry must leave the writer as it was: still one key, still decodable.
  EXPECT_EQ(w.Keys(), 1u);
  EXPECT_TRUE(DecodeRecord(w.Bytes()).record);
  // Full: nothing more is added, and what is there still decodes.
  while (w.AddKey({100, 4}, 'x')) {
  }
  // The loop ends at the first refusal, which must come from lack of room. The limit covers the
  // finished record, closing counts and checksum included.
  EXPECT_TRUE(w.Full());
  EXPECT_LE(w.Bytes().size(), kMaxRecordBytes);
  EXPECT_TRUE(DecodeRecord(w.Bytes()).record);
}

TEST(RecordText, Base64urlWithoutPaddingBothWays) {
  // Lengths 0 to 4 cover each remainder of a division by three, where the text ends differently.
  // Strings holding a zero byte need their length given.
  for (const std::string& bytes : {std::string(), std::string("\x00", 1), std::string("\xFF\xFE"),
                                   std::string("abc"), std::string("\xFB\xFF\xBF\x00", 4)}) {
    const std::string text = RecordText(bytes);
    EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              std::string::npos);
    EXPECT_EQ(RecordBytes(text), bytes) << text;
  }
  // The 16 bits split into 62, 63 and, with two zero bits added, 60: the letters -, _ and 8.
  EXPECT_EQ(RecordText("\xFB\xFF"), "-_8");
  // A lone A has six bits, too few for a byte. In AB, eight of the twelve bits make a byte and the
  // four left over are 0001, not zero; AAB likewise leaves 01.
  for (const char* bad : {"A", "AB=", "AB+/", "AB C", "AB", "AAB"})  // bad letters, length, stray bits
    EXPECT_EQ(RecordBytes(bad), std::nullopt) << bad;
  EXPECT_EQ(RecordBytes("AA"), std::string(1, '\0'));
}

// Only the fragment counts, in any order, and unknown names in it are passed over. A start may be
// at most 86400 seconds, one day. A bad subtitle language just means no subtitles, while a bad
// start refuses the whole link.
TEST(RecordLink, TheDataAndTheStartFromALinkAFragmentOrTheBareText) {
  struct Case {
    const char* text;
    const char* data;
    std::uint32_t start;
    const char* subtitles = "";
  };
  for (const Case c : {Case{"https://example.org/chato/#r=QUJD&t=12", "QUJD", 12},
                       Case{"https://example.org/chato/?x=1#t=3&r=QUJD", "QUJD", 3},
                       Case{"r=QUJD", "QUJD", 0}, Case{"  QUJD\n", "QUJD", 0}, Case{"#r=QUJD&t=0", "QUJD", 0},
                       Case{"r=QUJD&t=86400&x=y", "QUJD", 86400}, Case{"#r=QUJD&sub=en", "QUJD", 0, "en"},
                       Case{"#r=QUJD&sub=EN%0A", "QUJD", 0, ""}, Case{"#r=QUJD&sub=", "QUJD", 0, ""}}) {
    const ParsedLink p = ParseRecordLink(c.text);
    EXPECT_EQ(p.error, "") << c.text;
    EXPECT_EQ(p.link.data, c.data) << c.text;
    EXPECT_EQ(p.link.start_seconds, c.start) << c.text;
    EXPECT_EQ(p.link.subtitles, c.subtitles) << c.text;
  }
  // What the program writes, it reads back.
  EXPECT_EQ(LinkFragment("ABC", 12, "en"), "r=QUJD&t=12&sub=en");
  // LinkFragment takes the record's bytes, but the parsed data is still their base64url text.
  const ParsedLink back = ParseRecordLink(LinkFragment("ABC", 12, "en"));
  EXPECT_EQ(back.link.data, "QUJD");
  EXPECT_EQ(back.link.subtitles, "en");
  for (const char* bad : {"", "  \n", "https://example.org/#t=5", "r=QUJD&t=abc", "r=QUJD&t=86401",
                          "r=QUJD&t=", "r=QUJD&t=-1", "r="})
    EXPECT_NE(ParseRecordLink(bad).error, "") << bad;
}

// One clear reason for each way a record can be bad, and never a record.
TEST(RecordRefused, EachBadRecordWithItsReason) {
  const std::string good = EncodeRecord(Sample());
  struct Case {
    const char* what;
    std::string bytes;
    const char* reason;
  };
  // These edits leave the old checksum in place, and the reason expected is still the version. So
  // format and behaviour must be judged before the checksum, or a record from a newer program
  // would be reported as damaged.
  std::string later_behaviour = good;
  later_behaviour[3] = static_cast<char>(kBehaviour + 1);
  std::string unknown_behaviour = good;
  unknown_behaviour[3] = 0;
  std::string later_format = good;
  later_format[2] = 9;
  // A record of the first format, named by the release that wrote it.
  std::string format1(codecs::Base64UrlDecode(
                          "Y2gBBTEuMS4wAABSphsDbwAEZAAEbwAEbAAEZgAEbwAEDQD_7ZJ-wg5zqj0AANgVQQALAAACABmp7fw")
                          .value_or(""));
  ASSERT_TRUE(DecodeRecord(format1).record);
  std::string format1_other = format1;
  format1_other[6] = '0';  // "1.0.0"
  std::string flipped = good;
  // The middle of the sample lies in the 3000 x's of the program output, where no number becomes
  // senseless and only the checksum can notice.
  flipped[good.size() / 2] ^= 0x10;
  const std::vector<Case> cases = {
      {"empty", "", "incompleta"},
      {"not one", "PK\x03\x04 a zip file", "nao e uma gravacao"},
      {"cut", good.substr(0, good.size() - 1), "incompleta ou corrompida"},
      {"a bit flipped", flipped, "incompleta ou corrompida"},
      {"a later behaviour", later_behaviour, "versao mais nova do chato"},
      {"a behaviour no release had", unknown_behaviour, "outra versao do chato"},
      {"a later format", later_format, "versao mais nova do chato"},
      {"the first format from another release", format1_other, "outra versao do chato (1.0.0; esta e "},
      {"too big", std::string(kMaxRecordBytes + 1, 'c'), "grande demais"},
  };
  for (const Case& c : cases) {
    const DecodedRecord d = DecodeRecord(c.bytes);
    EXPECT_FALSE(d.record) << c.what;
    // Matches a part of the message, so the wording around it may change but not these phrases.
    EXPECT_NE(d.error.find(c.reason), std::string::npos) << c.what << ": " << d.error;
  }
  // Every cut and every flipped byte is refused.
  for (std::size_t n = 0; n < good.size(); ++n) {
    // The reason is not checked here, since it depends on which byte is hit.
    EXPECT_FALSE(DecodeRecord(good.substr(0, n)).record) << n;
    std::string bad = good;
    bad[n] ^= 0x01;
    EXPECT_FALSE(DecodeRecord(bad).record) << n;
  }
}

// Numbers no record holds, sealed with a right checksum, so only their
// sense refuses them.
TEST(RecordRefused, AbsurdNumbersUnderARightChecksum) {
  // Closes a body as the writer does: the counts of keys, readings and answers in 3, 2 and 2
  // bytes, then a 4-byte checksum. The checksum is taken last because it covers the counts too.
  auto sealed = [](std::string body, std::uint32_t keys, std::uint32_t readings, std::uint32_t answers = 0) {
    codecs::PutLittle(body, keys, 3);
    codecs::PutLittle(body, readings, 2);
    codecs::PutLittle(body, answers, 2);
    codecs::PutLittle(body, codecs::Crc32(body), 4);
    return body;
  };
  const std::string empty = RecordWriter("").Bytes();
  // An empty record is just the header and that closing part, 3 + 2 + 2 + 4 = 11 bytes. If the
  // widths in sealed change, this number must follow.
  const std::string header = empty.substr(0, empty.size() - 11);
  struct Case {
    const char* what;
    std::string bytes;
  };
  // Counts must match the body both ways: 1000 claimed with one key present is refused, and so is
  // one claimed with two present. The overlong answer really has 66000 bytes behind it, so it is
  // the limit that refuses it, not a body cut short.
  const std::vector<Case> cases = {
      {"more keys than its length holds", sealed(header + std::string("\x00"
                                                                      "a\x01",
                                                                      3),
                                                 1000, 0)},
      {"more readings than its length holds", sealed(header, 0, 50)},
      {"a gap past a day", sealed(header + std::string("\x00"
                                                       "a\x81\xB0\xF3\x29",
                                                       6),
                                  1, 0)},
      {"a gap past 64 bits", sealed(header +
                                        std::string("\x00"
                                                    "a",
                                                    2) +
                                        std::string(10, '\xFF') + "\x01",
                                    1, 0)},
      {"a look past 32 bits", sealed(header + "\x3F\xFF\xFF\xFF\xFF\x7F" + "a\x01", 1, 0)},
      {"a reading past midnight", sealed(header + "\xBF\xC1\xAB\x8F\x04", 0, 1)},
      {"more keys than it claims", sealed(header + std::string("\x00"
                                                               "a\x01\x00"
                                                               "b\x01",
                                                               6),
                                          1, 0)},
      {"an answer of no kind", sealed(header + std::string("\x7F\x00", 2), 0, 0, 1)},
      {"an answer past the longest", sealed(header + "\x64\x81\x80\x04" + std::string(66000, 'x'), 0, 0, 1)},
      {"more answers than it claims", sealed(header + std::string("\x60\x00\x60\x00", 4), 0, 0, 1)},
  };
  for (const Case& c : cases) {
    const DecodedRecord d = DecodeRecord(c.bytes);
    EXPECT_FALSE(d.record) << c.what;
    // This reason shows that the checksum passed; a wrong one would have given the message for a
    // damaged record.
    EXPECT_NE(d.error.find("absurdos"), std::string::npos) << c.what << ": " << d.error;
  }
}

}  // namespace
}  // namespace chato
