// The reader of every format a record has had: a link sent once keeps
// replaying for as long as its behaviour does.
#include <string>

#include "console/printable.h"
#include "record/behaviour.h"
#include "record/codecs.h"
#include "record/format.h"
#include "record/layout.h"

namespace chato {

using namespace layout;

namespace {

constexpr const char* kIncomplete = "a gravacao esta incompleta ou corrompida";
constexpr const char* kNotARecord = "isto nao e uma gravacao do chato";
constexpr const char* kTooBig = "a gravacao e grande demais";
constexpr const char* kAbsurd = "a gravacao tem numeros absurdos";

// The releases that wrote the first format, which named its maker by
// version, and the behaviour each had.
struct Format1Maker {
  std::string_view version;
  std::uint32_t behaviour;
};
constexpr Format1Maker kFormat1Makers[] = {
    {"1.1.0", 1},
};

DecodedRecord Refused(std::string why, std::uint32_t behaviour = 0) {
  return DecodedRecord{std::nullopt, std::move(why), behaviour};
}

std::string_view FirstReleaseOf(std::uint32_t behaviour) {
  for (const BehaviourRelease& r : kBehaviourReleases)
    if (r.behaviour == behaviour) return r.first_release;
  return {};
}

// A whole record this program cannot replay the same, named by what made it.
std::string OtherBehaviour(std::uint32_t behaviour, std::string_view made_by) {
  if (behaviour > kBehaviour)
    return "a gravacao e de uma versao mais nova do chato que esta (" + std::string(ProgramVersion()) + ")";
  // The first format carries its maker's version; the second has only a number, looked up in the
  // table. If neither gives a name, the message goes without the brackets.
  if (made_by.empty()) made_by = FirstReleaseOf(behaviour);
  std::string why = "a gravacao e de outra versao do chato";
  if (!made_by.empty())
    why += " (" + Printable(made_by, 40) + "; esta e " + std::string(ProgramVersion()) + ")";
  return why;
}

// The header, read first: a record of another behaviour is named as such
// even where its layout differs. On success `record` has its format,
// behaviour and word, and `in` stands at the first event.
std::string ReadHeader(codecs::ByteReader& in, Record& record, std::uint32_t* other) {
  in.Bytes(2);
  const auto format = in.Byte();
  if (!format) return kIncomplete;
  record.format = *format;
  std::string_view made_by;
  if (*format == 1) {
    const auto size = in.Byte();
    const auto version = size ? in.Bytes(*size) : std::nullopt;
    if (!version) return kIncomplete;
    made_by = *version;
    // A version not in the table leaves behaviour at 0, and the comparison with kBehaviour below
    // decides.
    for (const Format1Maker& m : kFormat1Makers)
      if (m.version == *version) record.behaviour = m.behaviour;
  } else if (*format == kFormat) {
    bool absurd = false;
    const auto behaviour = in.Varint(32, &absurd);
    if (!behaviour) return absurd ? kAbsurd : kIncomplete;
    record.behaviour = static_cast<std::uint32_t>(*behaviour);
  } else {
    *other = kBehaviour + 1;
    // In an unknown layout no behaviour number can be found, so one past this program's own stands
    // in and brings up the message about a newer version.
    return OtherBehaviour(kBehaviour + 1, {});
  }
  if (record.behaviour != kBehaviour) {
    *other = record.behaviour;
    return OtherBehaviour(record.behaviour, made_by);
  }
  return {};
}

// The events after the header, against the counts the trailer claims.
class EventReader {
 public:
  // What the trailer claims: a cap while events are read, and an exact match at the end.
  struct Counts {
    std::uint32_t keys = 0;
    std::uint32_t readings = 0;
    std::uint32_t answers = 0;
  };
  EventReader(codecs::ByteReader& in, Record& record, Counts counts)
      : in_(in), record_(record), counts_(counts) {}

  // Null when every event was read, the reason otherwise.
  const char* ReadAll() {
    while (!in_.AtEnd()) {
      // The loop's test guarantees a byte here.
      const std::uint8_t tag = *in_.Byte();
      const char* why = nullptr;
      // The order of these tests matters. A time's second bit is free, so its top bit is tested
      // before the kind mask. The format is tested before the answer tag, because 0x62 is a break
      // with look 34 in format 1 but an answer of kind 2 in format 2.
      if (tag & kTimeTag)
        why = Reading(tag);
      else if ((tag & kKindMask) == kKeyTag)
        why = Placed(tag, kSixBits, false);
      else if (record_.format == 1)
        why = Placed(tag, kSixBits, true);
      else if ((tag & kAnswerTag) == kAnswerTag)
        why = Answer(tag);
      else
        why = Placed(tag, kFiveBits, true);
      if (why) return why;
    }
    // Too many events were refused as they came, so this catches too few.
    if (record_.keys.size() != counts_.keys || record_.readings.size() != counts_.readings ||
        record_.answers.size() != counts_.answers)
      return kIncomplete;
    return nullptr;
  }

 private:
  // The bits of a tag under `mask`, and the varint that follows them when full.
  const char* Small(std::uint8_t tag, std::uint8_t mask, std::uint64_t* value) {
    *value = tag & mask;
    // A look of 70 in a key comes as 63 in the tag and a varint of 7. The sum is kept in 64 bits,
    // so a large varint cannot wrap it.
    if (*value < mask) return nullptr;
    const auto more = in_.Varint(32, &absurd_);
    if (!more) return absurd_ ? kAbsurd : kIncomplete;
    *value += *more;
    return nullptr;
  }

  const char* Reading(std::uint8_t tag) {
    std::uint64_t zigzag = 0;
    if (const char* why = Small(tag, kSixBits, &zigzag)) return why;
    // The largest zigzag let through, 8639999, is -4320000, the lowest offset the writer takes.
    if (zigzag >= kDayHundredths || record_.readings.size() == counts_.readings) return kAbsurd;
    const auto half = static_cast<std::int32_t>(zigzag / 2);
    // Undoes the zigzag: 6 gives 3, and 5 gives -2 - 1 = -3.
    record_.readings.push_back(RecordedReading{(tag & kRunsBit) != 0, zigzag % 2 ? -half - 1 : half});
    return nullptr;
  }

  const char* Placed(std::uint8_t tag, std::uint8_t look_mask, bool is_break) {
    std::uint64_t look = 0;
    if (const char* why = Small(tag, look_mask, &look)) return why;
    RecordedKey key;
    key.is_break = is_break;
    if (!key.is_break) {
      const auto byte = in_.Byte();
      if (!byte) return kIncomplete;
      key.byte = *byte;
    }
    const auto gap = in_.Varint(64, &absurd_);
    if (!gap) return absurd_ ? kAbsurd : kIncomplete;
    // With each gap at most a day and the key count held in three bytes, the running milliseconds
    // stay far below 64 bits.
    if (*gap > kMaxGapMs || record_.keys.size() == counts_.keys) return kAbsurd;
    // With no gap the look was stored as a difference: 2 after a last look of 3 is look 5. The sum
    // is checked before it is narrowed to 32 bits.
    if (*gap == 0) look += last_.look;
    if (look > UINT32_MAX) return kAbsurd;
    key.place = TimelinePlace{last_.ms + *gap, static_cast<std::uint32_t>(look)};
    last_ = key.place;
    record_.keys.push_back(key);
    return nullptr;
  }

  const char* Answer(std::uint8_t tag) {
    const std::uint8_t kind = tag & kFiveBits;
    if (kind >= kAnswerKinds || record_.answers.size() == counts_.answers) return kAbsurd;
    const auto size = in_.Varint(32, &absurd_);
    if (!size) return absurd_ ? kAbsurd : kIncomplete;
    // The length is held to the limit before any text is copied.
    if (*size > kMaxAnswerBytes) return kAbsurd;
    const auto text = in_.Bytes(*size);
    if (!text) return kIncomplete;
    record_.answers.push_back(RecordedAnswer{static_cast<AnswerKind>(kind), std::string(*text)});
    return nullptr;
  }

  codecs::ByteReader& in_;
  Record& record_;
  Counts counts_;
  // Never reset, since a failed read ends the whole reading at once.
  bool absurd_ = false;
  // Must move exactly as the writer's last_place_ does, starting from zero, or every later place
  // shifts.
  TimelinePlace last_{};
};

}  // namespace

DecodedRecord DecodeRecord(std::string_view bytes) {
  if (bytes.size() > kMaxRecordBytes) return Refused(kTooBig);
  if (bytes.size() >= 2 &&
      (static_cast<std::uint8_t>(bytes[0]) != kMagic0 || static_cast<std::uint8_t>(bytes[1]) != kMagic1))
    return Refused(kNotARecord);
  Record record;
  // Runs over all the bytes, because the trailer's length is known only once the format has been
  // read.
  codecs::ByteReader header(bytes);
  std::uint32_t other = 0;
  if (std::string why = ReadHeader(header, record, &other); !why.empty()) return Refused(why, other);

  const std::size_t trailer = record.format == 1 ? kFormat1TrailerBytes : kTrailerBytes;
  // Keeps the trailer from overlapping the header just read, and the subtraction below from
  // wrapping.
  if (bytes.size() < header.Offset() + trailer) return Refused(kIncomplete);
  const std::string_view body = bytes.substr(0, bytes.size() - trailer);
  EventReader::Counts counts;
  counts.keys = codecs::GetLittle(bytes, body.size(), 3);
  counts.readings = codecs::GetLittle(bytes, body.size() + 3, 2);
  // Format 1 has no such count, so it stays 0 there.
  if (record.format != 1) counts.answers = codecs::GetLittle(bytes, body.size() + 5, 2);
  const std::uint32_t crc = codecs::GetLittle(bytes, bytes.size() - 4, 4);
  // The checksum covers everything before its own four bytes, the counts included, so a record cut
  // short normally stops here.
  if (codecs::Crc32(bytes.substr(0, bytes.size() - 4)) != crc) return Refused(kIncomplete);
  // A key takes at least two bytes, a reading one, an answer two: a body of 10 bytes cannot hold 6
  // keys. This comes before the reserves below, so a false count cannot ask for more memory than
  // the body justifies.
  if (std::uint64_t{counts.keys} * kMinPlacedBytes + counts.readings + counts.answers * 2ull > body.size())
    return Refused(kAbsurd);

  // A second reader, over the body alone, so no event can run on into the trailer. It skips the
  // header already read and starts at the word.
  codecs::ByteReader in(body);
  in.Bytes(header.Offset());
  const auto word_size = in.Byte();
  const auto word = word_size ? in.Bytes(*word_size) : std::nullopt;
  if (!word) return Refused(kIncomplete);
  record.word = std::string(*word);
  record.keys.reserve(counts.keys);
  record.readings.reserve(counts.readings);
  if (const char* why = EventReader(in, record, counts).ReadAll()) return Refused(why);
  return DecodedRecord{std::move(record), {}, 0};
}

}  // namespace chato
