/*
 * Packs readings of the clock, keys, breaks and answers into the bytes of the current format, one
 * event at a time. The Add calls check their input, build a tag byte with its fields, and pass the
 * event to Add, which appends it and extends a running checksum. Places and clock readings are
 * coded against the one before, so a refused event must leave that state as it was. Bytes closes a
 * copy with the trailer, so recording can go on afterwards.
 */
#include "record/format.h"

#include <algorithm>
#include <cstdlib>

#include "record/behaviour.h"
#include "record/codecs.h"
#include "record/layout.h"

#ifndef CHATO_VERSION
#define CHATO_VERSION "0"
#endif

namespace chato {

using namespace layout;

namespace {

bool ValidTime(TimeOfDay t) { return t.hours < 24 && t.minutes < 60 && t.seconds < 60 && t.hundredths < 100; }

std::uint32_t Hundredths(TimeOfDay t) {
  return ((t.hours * 60u + t.minutes) * 60u + t.seconds) * 100u + t.hundredths;
}

TimeOfDay FromHundredths(std::uint32_t h) {
  return TimeOfDay{static_cast<std::uint8_t>(h / 360000), static_cast<std::uint8_t>(h / 6000 % 60),
                   static_cast<std::uint8_t>(h / 100 % 60), static_cast<std::uint8_t>(h % 100)};
}

}  // namespace

std::string_view ProgramVersion() { return CHATO_VERSION; }

RecordedReading ClockGuess::Code(TimeOfDay t, std::uint64_t ms) {
  const std::uint32_t h = Hundredths(t);
  // Each time is cut to hundredths before subtracting, so remainders never add up over many
  // readings: from 1005 ms to 1014 ms counts as 1. Reading must use the same sum, or replayed
  // times drift.
  const auto ran = static_cast<std::uint32_t>((ms / 10 - last_ms_ / 10) % kDayHundredths);
  auto off = [h](std::uint32_t guess) {
    // Takes the short way round midnight: from 23:59:59.99 (8639999) to 00:00:00.00 the difference
    // is -8639999, which becomes 1.
    std::int64_t d = (std::int64_t{h} - guess) % kDayHundredths;
    if (d < -static_cast<std::int64_t>(kDayHundredths / 2)) d += kDayHundredths;
    if (d >= kDayHundredths / 2) d -= kDayHundredths;
    return static_cast<std::int32_t>(d);
  };
  const std::int32_t still = off(last_);
  const std::int32_t running = off((last_ + ran) % kDayHundredths);
  // A tie goes to the clock that stands still.
  const RecordedReading r =
      std::abs(running) < std::abs(still) ? RecordedReading{true, running} : RecordedReading{false, still};
  last_ = h;
  last_ms_ = ms;
  return r;
}

TimeOfDay ClockGuess::Reading(RecordedReading r, std::uint64_t ms) {
  const std::uint32_t ran =
      r.runs ? static_cast<std::uint32_t>((ms / 10 - last_ms_ / 10) % kDayHundredths) : 0;
  // The two added days keep the sum positive before the remainder: last_ at 5 with an offset of
  // -10 gives 8639995, or 23:59:59.95.
  const std::int64_t h =
      (std::int64_t{last_} + ran + r.off + 2 * std::int64_t{kDayHundredths}) % kDayHundredths;
  last_ = static_cast<std::uint32_t>(h);
  last_ms_ = ms;
  return FromHundredths(last_);
}

RecordWriter::RecordWriter(std::string_view word) {
  body_.push_back(static_cast<char>(kMagic0));
  body_.push_back(static_cast<char>(kMagic1));
  body_.push_back(static_cast<char>(kFormat));
  codecs::PutVarint(body_, kBehaviour);
  // The length has one byte, so a longer word is cut here; EncodeRecord refuses it beforehand
  // instead.
  word = word.substr(0, kMaxWordBytes);
  body_.push_back(static_cast<char>(word.size()));
  body_.append(word);
  body_crc_ = codecs::Crc32Update(~0u, body_);
}

bool RecordWriter::Add(const std::string& event) {
  if (full_) return false;
  // Room for the trailer is counted in, so Bytes stays within the limit. full_ then holds for
  // good: a smaller event must not slip in after a lost one.
  if (body_.size() + event.size() + kTrailerBytes > kMaxRecordBytes) {
    full_ = true;
    return false;
  }
  body_ += event;
  body_crc_ = codecs::Crc32Update(body_crc_, event);
  return true;
}

bool RecordWriter::AddReading(TimeOfDay t, std::uint64_t ms) {
  if (full_ || !ValidTime(t)) return false;
  // Code moves the guess even if the reading is then refused, so the old one is put back.
  ClockGuess before = guess_;
  if (AddReading(guess_.Code(t, ms))) return true;
  guess_ = before;
  return false;
}

bool RecordWriter::AddReading(RecordedReading r) {
  if (full_ || r.off < -static_cast<std::int32_t>(kDayHundredths / 2) ||
      r.off >= static_cast<std::int32_t>(kDayHundredths / 2))
    return false;
  if (reading_count_ == kMaxReadings) {
    full_ = true;
    return false;
  }
  // Zigzag keeps small offsets small: 0, -1, 1, -2 become 0, 1, 2, 3.
  const std::uint32_t zigzag = r.off >= 0
                                   ? static_cast<std::uint32_t>(r.off) * 2
                                   : static_cast<std::uint32_t>(-static_cast<std::int64_t>(r.off)) * 2 - 1;
  std::string event(
      1, static_cast<char>(kTimeTag | (r.runs ? kRunsBit : 0) | std::min<std::uint32_t>(zigzag, kSixBits)));
  // Exactly 63 still needs its varint, a 0, because the reader expects one after full bits.
  if (zigzag >= kSixBits) codecs::PutVarint(event, zigzag - kSixBits);
  if (!Add(event)) return false;
  ++reading_count_;
  return true;
}

bool RecordWriter::AddPlaced(TimelinePlace place, std::uint8_t tag, std::uint8_t look_mask,
                             const std::uint8_t* byte) {
  // The order test comes first, so the unsigned subtraction cannot wrap.
  if (full_ || place < last_place_ || place.ms - last_place_.ms > kMaxGapMs) return false;
  if (key_count_ == kMaxKeys) {
    full_ = true;
    return false;
  }
  const std::uint64_t gap = place.ms - last_place_.ms;
  // After 500 ms, look 3, a key at 500 ms, look 5 stores 2; one at 520 ms, look 5 stores 5.
  const std::uint32_t look = gap > 0 ? place.look : place.look - last_place_.look;
  std::string event(1, static_cast<char>(tag | std::min<std::uint32_t>(look, look_mask)));
  if (look >= look_mask) codecs::PutVarint(event, look - look_mask);
  if (byte) event.push_back(static_cast<char>(*byte));
  codecs::PutVarint(event, gap);
  if (!Add(event)) return false;
  last_place_ = place;
  ++key_count_;
  return true;
}

bool RecordWriter::AddKey(TimelinePlace place, std::uint8_t byte) {
  return AddPlaced(place, kKeyTag, kSixBits, &byte);
}
bool RecordWriter::AddBreak(TimelinePlace place) { return AddPlaced(place, kBreakTag, kFiveBits, nullptr); }

bool RecordWriter::AddAnswer(const RecordedAnswer& answer) {
  const auto kind = static_cast<std::uint8_t>(answer.kind);
  if (full_ || kind >= kAnswerKinds || answer.text.size() > kMaxAnswerBytes) return false;
  if (answer_count_ == kMaxAnswers) {
    full_ = true;
    return false;
  }
  std::string event(1, static_cast<char>(kAnswerTag | kind));
  codecs::PutVarint(event, answer.text.size());
  event += answer.text;
  if (!Add(event)) return false;
  ++answer_count_;
  return true;
}

std::string RecordWriter::Bytes() const {
  std::string counts;
  codecs::PutLittle(counts, key_count_, 3);
  codecs::PutLittle(counts, reading_count_, 2);
  codecs::PutLittle(counts, answer_count_, 2);
  std::string out = body_ + counts;
  // The checksum carries on from body_'s over the counts alone, without reading the body again.
  codecs::PutLittle(out, ~codecs::Crc32Update(body_crc_, counts), 4);
  return out;
}

std::string EncodeRecord(const Record& record) {
  if (record.word.size() > kMaxWordBytes) return {};
  RecordWriter writer(record.word);
  // The three lists are written one after another; the reader sorts events back into lists by tag,
  // so how they once interleaved does not matter.
  for (const RecordedReading r : record.readings)
    if (!writer.AddReading(r)) return {};
  for (const RecordedAnswer& a : record.answers)
    if (!writer.AddAnswer(a)) return {};
  for (const RecordedKey& k : record.keys)
    if (!(k.is_break ? writer.AddBreak(k.place) : writer.AddKey(k.place, k.byte))) return {};
  return writer.Bytes();
}

}  // namespace chato
