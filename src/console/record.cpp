/*
 * Packs keys, breaks and clock readings into a compact, checksummed byte record, and unpacks and
 * verifies such records. RecordWriter appends events to a growing body and can produce a trailer
 * at any moment; DecodeRecord checks the whole before EventReader walks the events. Each place and
 * clock reading is stored relative to the one before, so writer and reader must follow the same
 * steps in the same order. RecordText and RecordBytes carry the bytes as URL-friendly text,
 * ParseRecordLink finds that text in a link, and RecordTextTail re-encodes just the end of a
 * record still growing.
 */
#include "console/record.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>

#ifndef CHATO_VERSION
// Builds that set no version all count as "0", so they accept each other's records.
#define CHATO_VERSION "0"
#endif

namespace chato {
namespace {

// The layout, all of it little-endian:
//   header   'c' 'h' kFormat, the version and the word (a length byte each)
//   events   one tag byte each, then its fields:
//              key    0b00LLLLLL  the byte, varint ms since the last place
//              break  0b01LLLLLL  varint ms since the last place
//              time   0b1GOOOOOO  G: the guess runs; O the offset, zigzag,
//                                 63 meaning 63 plus a varint after the tag
//            L is the look: counted from the millisecond's start when the
//            ms moved, from the last place's look when it did not; 63 means
//            63 plus a varint that follows the tag.
//   trailer  keys (3 bytes), readings (2 bytes), CRC-32 of all before (4)
// Keys come about a second apart, so a key is mostly four bytes; a reading
// of a real clock is one.
constexpr std::uint8_t kMagic0 = 'c';
constexpr std::uint8_t kMagic1 = 'h';
constexpr std::uint8_t kFormat = 1;
constexpr std::size_t kTrailerBytes = 9;
// The largest count that fits the trailer's three bytes; the readings' limit below does the same
// for two.
constexpr std::uint32_t kMaxKeys = (1u << 24) - 1;
constexpr std::uint32_t kMaxReadings = (1u << 16) - 1;
constexpr std::uint32_t kDayHundredths = 24u * 3600 * 100;
constexpr std::uint8_t kKeyTag = 0x00;
constexpr std::uint8_t kBreakTag = 0x40;
constexpr std::uint8_t kTimeTag = 0x80;
constexpr std::uint8_t kRunsBit = 0x40;
constexpr std::uint8_t kLookMask = 0x3F;
// The smallest key event: tag, byte, a one-byte gap.
constexpr std::size_t kMinKeyBytes = 3;

constexpr const char* kIncomplete = "a gravacao esta incompleta ou corrompida";
constexpr const char* kNotARecord = "isto nao e uma gravacao do chato";
constexpr const char* kTooBig = "a gravacao e grande demais";
constexpr const char* kAbsurd = "a gravacao tem numeros absurdos";

std::array<std::uint32_t, 256> MakeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    // One step per bit, lowest bit first, with the reflected CRC-32 polynomial.
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}

// The running form: start from ~0, finish with ~.
std::uint32_t CrcUpdate(std::uint32_t crc, std::string_view bytes) {
  static const std::array<std::uint32_t, 256> table = MakeCrcTable();
  for (const char ch : bytes) crc = table[(crc ^ static_cast<std::uint8_t>(ch)) & 0xFF] ^ (crc >> 8);
  return crc;
}

// Seven bits a byte, lowest first, with the top bit set while more follow: 300 becomes AC 02.
void PutVarint(std::string& out, std::uint64_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<char>((v & 0x7F) | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<char>(v));
}

void PutLittle(std::string& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Does no bounds check: the caller must know that `bytes` bytes exist from `at` on.
std::uint32_t GetLittle(std::string_view in, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= std::uint32_t{static_cast<std::uint8_t>(in[at + i])} << (8 * i);
  return v;
}

bool ValidTime(TimeOfDay t) { return t.hours < 24 && t.minutes < 60 && t.seconds < 60 && t.hundredths < 100; }

std::uint32_t Hundredths(TimeOfDay t) {
  return ((t.hours * 60u + t.minutes) * 60u + t.seconds) * 100u + t.hundredths;
}

TimeOfDay FromHundredths(std::uint32_t h) {
  return TimeOfDay{static_cast<std::uint8_t>(h / 360000), static_cast<std::uint8_t>(h / 6000 % 60),
                   static_cast<std::uint8_t>(h / 100 % 60), static_cast<std::uint8_t>(h % 100)};
}

// Reads the body's bytes front to back; any read past the end fails it.
class Reader {
 public:
  explicit Reader(std::string_view in) : in_(in) {}
  bool AtEnd() const { return at_ == in_.size(); }
  std::optional<std::uint8_t> Byte() {
    if (at_ >= in_.size()) return std::nullopt;
    return static_cast<std::uint8_t>(in_[at_++]);
  }
  // At most `bits` bits; a longer one is an absurd number, not a short read.
  std::optional<std::uint64_t> Varint(int bits, bool* absurd) {
    std::uint64_t v = 0;
    for (int shift = 0;; shift += 7) {
      const auto b = Byte();
      if (!b) return std::nullopt;
      // The last byte may hold only the bits that still fit: at shift 28 of a 32-bit number its
      // low four, at shift 63 of a 64-bit one its lowest. The shift > 0 test is needed because
      // shifting a 64-bit value by 64 is undefined.
      if (shift >= bits || (shift > 0 && (std::uint64_t{*b & 0x7Fu} >> (bits - shift)) != 0)) {
        *absurd = true;
        return std::nullopt;
      }
      v |= std::uint64_t{*b & 0x7Fu} << shift;
      if ((*b & 0x80) == 0) return v;
    }
  }
  std::optional<std::string_view> Bytes(std::size_t n) {
    // Written as a subtraction because at_ never passes the size, so it cannot wrap, while at_ + n
    // could for a huge n.
    if (in_.size() - at_ < n) return std::nullopt;
    const std::string_view out = in_.substr(at_, n);
    at_ += n;
    return out;
  }

 private:
  std::string_view in_;
  std::size_t at_ = 0;
};

DecodedRecord Refused(const char* why) { return DecodedRecord{std::nullopt, why}; }

// Indexed by six-bit value. RecordBytes spells out the same order in its branches, so the two must
// change together.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

}  // namespace

std::string_view ProgramVersion() { return CHATO_VERSION; }

std::uint32_t RecordChecksum(std::string_view bytes) { return ~CrcUpdate(~0u, bytes); }

RecordWriter::RecordWriter(std::string_view word, std::string_view version) {
  body_.push_back(static_cast<char>(kMagic0));
  body_.push_back(static_cast<char>(kMagic1));
  body_.push_back(static_cast<char>(kFormat));
  // Cut so that the length fits its single byte. The cut is silent here; EncodeRecord refuses
  // overlong fields instead.
  version = version.substr(0, 255);
  word = word.substr(0, kMaxWordBytes);
  body_.push_back(static_cast<char>(version.size()));
  body_.append(version);
  body_.push_back(static_cast<char>(word.size()));
  body_.append(word);
  body_crc_ = CrcUpdate(~0u, body_);
}

bool RecordWriter::Add(const std::string& event) {
  if (full_) return false;
  // Room for the trailer is kept back, so the record can always be closed within the limit. The
  // first event that does not fit ends the record for good: a smaller one accepted later would
  // leave a hole in the sequence.
  if (body_.size() + event.size() + kTrailerBytes > kMaxRecordBytes) {
    full_ = true;
    return false;
  }
  body_ += event;
  body_crc_ = CrcUpdate(body_crc_, event);
  return true;
}

bool RecordWriter::AddReading(TimeOfDay t, std::uint64_t ms) {
  if (full_ || !ValidTime(t)) return false;
  // Code moves the guess on even if the event is then refused. Putting it back keeps the guess in
  // step with the readings really written, which are all a decoder will see.
  ClockGuess before = guess_;
  if (AddReading(guess_.Code(t, ms))) return true;
  guess_ = before;
  return false;
}

bool RecordWriter::AddReading(RecordedReading r) {
  // The offset must lie in half a day either way, -4320000 to 4319999 hundredths, so the zigzag
  // below stays under kDayHundredths, the bound EventReader checks.
  if (full_ || r.off < -static_cast<std::int32_t>(kDayHundredths / 2) ||
      r.off >= static_cast<std::int32_t>(kDayHundredths / 2))
    return false;
  if (reading_count_ == kMaxReadings) {
    full_ = true;
    return false;
  }
  // Zigzag interleaves the signs so that small offsets of either sign stay small: 0, -1, 1, -2
  // become 0, 1, 2, 3.
  const std::uint32_t zigzag = r.off >= 0
                                   ? static_cast<std::uint32_t>(r.off) * 2
                                   : static_cast<std::uint32_t>(-static_cast<std::int64_t>(r.off)) * 2 - 1;
  std::string event(
      1, static_cast<char>(kTimeTag | (r.runs ? kRunsBit : 0) | std::min<std::uint32_t>(zigzag, kLookMask)));
  // Offsets from -31 to 31 fit in the tag. An offset of 35 has zigzag 70, so the tag holds 63 and
  // a varint 7 follows.
  if (zigzag >= kLookMask) PutVarint(event, zigzag - kLookMask);
  if (!Add(event)) return false;
  ++reading_count_;
  return true;
}

// Predicts the reading twice, as if the clock had stood still since the last one and as if it had
// run along with the timeline, and keeps the prediction that lies nearer.
RecordedReading ClockGuess::Code(TimeOfDay t, std::uint64_t ms) {
  const std::uint32_t h = Hundredths(t);
  // Each time is divided before subtracting, so this counts the hundredths crossed: from 19 ms to
  // 21 ms is 1. Reading must round the same way or the decoded times drift.
  const auto ran = static_cast<std::uint32_t>((ms / 10 - last_ms_ / 10) % kDayHundredths);
  auto off = [h](std::uint32_t guess) {
    // Takes the short way round midnight: from 23:59:59.99 to 00:00:00.00 the difference is
    // -8639999, which becomes 1.
    std::int64_t d = (std::int64_t{h} - guess) % kDayHundredths;
    if (d < -static_cast<std::int64_t>(kDayHundredths / 2)) d += kDayHundredths;
    if (d >= kDayHundredths / 2) d -= kDayHundredths;
    return static_cast<std::int32_t>(d);
  };
  const std::int32_t still = off(last_);
  const std::int32_t running = off((last_ + ran) % kDayHundredths);
  // On a tie the standing guess wins, as when no hundredth has passed.
  const RecordedReading r =
      std::abs(running) < std::abs(still) ? RecordedReading{true, running} : RecordedReading{false, still};
  last_ = h;
  last_ms_ = ms;
  return r;
}

// The inverse of Code. It needs the same ms values in the same order as the coding side, since
// each result becomes the base of the next guess.
TimeOfDay ClockGuess::Reading(RecordedReading r, std::uint64_t ms) {
  const std::uint32_t ran =
      r.runs ? static_cast<std::uint32_t>((ms / 10 - last_ms_ / 10) % kDayHundredths) : 0;
  // Two whole days are added to keep the sum positive before the remainder, as the offset can be
  // negative.
  const std::int64_t h =
      (std::int64_t{last_} + ran + r.off + 2 * std::int64_t{kDayHundredths}) % kDayHundredths;
  last_ = static_cast<std::uint32_t>(h);
  last_ms_ = ms;
  return FromHundredths(last_);
}

bool RecordWriter::AddPlaced(TimelinePlace place, std::uint8_t tag, const std::uint8_t* byte) {
  // A place before the last one, or too far after it, is refused without closing the record, so
  // later events can still be added. The order is tested first because the differences are
  // unsigned.
  if (full_ || place < last_place_ || place.ms - last_place_.ms > kMaxGapMs) return false;
  if (key_count_ == kMaxKeys) {
    full_ = true;
    return false;
  }
  const std::uint64_t gap = place.ms - last_place_.ms;
  // After a place at 500 ms with look 2, one at 500 ms with look 5 stores 3, while one at 700 ms
  // with look 5 stores 5 and a gap of 200.
  const std::uint32_t look = gap > 0 ? place.look : place.look - last_place_.look;
  std::string event(1, static_cast<char>(tag | std::min<std::uint32_t>(look, kLookMask)));
  if (look >= kLookMask) PutVarint(event, look - kLookMask);
  if (byte) event.push_back(static_cast<char>(*byte));
  PutVarint(event, gap);
  if (!Add(event)) return false;
  last_place_ = place;
  // Breaks count as keys here and in the trailer; the decoder puts both in one list.
  ++key_count_;
  return true;
}

bool RecordWriter::AddKey(TimelinePlace place, std::uint8_t byte) { return AddPlaced(place, kKeyTag, &byte); }
bool RecordWriter::AddBreak(TimelinePlace place) { return AddPlaced(place, kBreakTag, nullptr); }

// Works on a copy of the running checksum and leaves the body alone, so it can be called between
// events. The checksum covers the two counts as well as the body.
std::string RecordWriter::Trailer() const {
  std::string counts;
  PutLittle(counts, key_count_, 3);
  PutLittle(counts, reading_count_, 2);
  std::string out = counts;
  PutLittle(out, ~CrcUpdate(body_crc_, counts), 4);
  return out;
}

namespace {

// The header's version, checked first: another version's record is named
// as such even where its layout differs. The reason, or empty.
std::string VersionProblem(std::string_view bytes, std::size_t* header_size) {
  Reader header(bytes);
  // Skips the two magic bytes, which DecodeRecord has compared by now.
  header.Bytes(2);
  const auto format = header.Byte();
  const auto version_size = header.Byte();
  const auto version = version_size ? header.Bytes(*version_size) : std::nullopt;
  if (!format || !version) return kIncomplete;
  *header_size = 4 + *version_size;
  if (*format == kFormat && *version == ProgramVersion()) return {};
  std::string why = "a gravacao e de outra versao do chato";
  if (*format == kFormat) {
    std::string shown;
    // This runs before the checksum is verified, so the version may hold arbitrary bytes; those
    // outside printable ASCII are shown as '?'.
    for (const char c : *version) shown.push_back(c >= 0x20 && c < 0x7F ? c : '?');
    why += " (" + shown + "; esta e " + std::string(ProgramVersion()) + ")";
  }
  return why;
}

// The events after the header, against the counts the trailer claims.
class EventReader {
 public:
  EventReader(Reader& in, Record& record, std::uint32_t keys, std::uint32_t readings)
      : in_(in), record_(record), keys_(keys), readings_(readings) {}

  // Null when every event was read, the reason otherwise.
  const char* ReadAll() {
    while (!in_.AtEnd()) {
      const std::uint8_t tag = *in_.Byte();
      // The top bit alone tells a reading from a key or a break.
      if (const char* why = (tag & kTimeTag) ? Reading(tag) : Key(tag)) return why;
    }
    // Extra events are refused as they are met, so a mismatch here means that some are missing.
    if (record_.keys.size() != keys_ || record_.readings.size() != readings_) return kIncomplete;
    return nullptr;
  }

 private:
  // The six bits after a tag's kind, and the varint that follows them when full.
  const char* Small(std::uint8_t tag, std::uint64_t* value) {
    *value = tag & kLookMask;
    if (*value < kLookMask) return nullptr;
    // absurd_ tells a number that is too long from one that is cut off, since both come back
    // empty.
    const auto more = in_.Varint(32, &absurd_);
    if (!more) return absurd_ ? kAbsurd : kIncomplete;
    *value += *more;
    return nullptr;
  }

  const char* Reading(std::uint8_t tag) {
    std::uint64_t zigzag = 0;
    if (const char* why = Small(tag, &zigzag)) return why;
    // Comparing the count before adding keeps the list within what the trailer claims.
    if (zigzag >= kDayHundredths || record_.readings.size() == readings_) return kAbsurd;
    const auto half = static_cast<std::int32_t>(zigzag / 2);
    // Undoes the zigzag: 3 has half 1 and is odd, giving -2; 4 gives 2.
    record_.readings.push_back(RecordedReading{(tag & kRunsBit) != 0, zigzag % 2 ? -half - 1 : half});
    return nullptr;
  }

  const char* Key(std::uint8_t tag) {
    if ((tag & 0xC0) != kKeyTag && (tag & 0xC0) != kBreakTag) return kIncomplete;
    std::uint64_t look = 0;
    if (const char* why = Small(tag, &look)) return why;
    RecordedKey key;
    key.is_break = (tag & 0xC0) == kBreakTag;
    if (!key.is_break) {
      const auto byte = in_.Byte();
      if (!byte) return kIncomplete;
      key.byte = *byte;
    }
    const auto gap = in_.Varint(64, &absurd_);
    if (!gap) return absurd_ ? kAbsurd : kIncomplete;
    if (*gap > kMaxGapMs || record_.keys.size() == keys_) return kAbsurd;
    // With no gap the look was stored relative to the last one. The sum is made in 64 bits so that
    // the next line can catch one too large for the field.
    if (*gap == 0) look += last_.look;
    if (look > UINT32_MAX) return kAbsurd;
    key.place = TimelinePlace{last_.ms + *gap, static_cast<std::uint32_t>(look)};
    last_ = key.place;
    record_.keys.push_back(key);
    return nullptr;
  }

  Reader& in_;
  Record& record_;
  std::uint32_t keys_;
  std::uint32_t readings_;
  bool absurd_ = false;
  TimelinePlace last_{};
};

}  // namespace

// The checks go from cheap and telling to detailed: size, magic, version, checksum, then the
// events. A damaged record is thus refused before its events are read, and one of another version
// is named as such rather than called corrupt.
DecodedRecord DecodeRecord(std::string_view bytes) {
  if (bytes.size() > kMaxRecordBytes) return Refused(kTooBig);
  if (bytes.size() >= 2 &&
      (static_cast<std::uint8_t>(bytes[0]) != kMagic0 || static_cast<std::uint8_t>(bytes[1]) != kMagic1))
    return Refused(kNotARecord);
  std::size_t header_size = 0;
  if (std::string why = VersionProblem(bytes, &header_size); !why.empty())
    return DecodedRecord{std::nullopt, why};
  if (bytes.size() < kTrailerBytes) return Refused(kIncomplete);
  const std::string_view body = bytes.substr(0, bytes.size() - kTrailerBytes);
  const std::uint32_t keys = GetLittle(bytes, body.size(), 3);
  const std::uint32_t readings = GetLittle(bytes, body.size() + 3, 2);
  const std::uint32_t crc = GetLittle(bytes, body.size() + 5, 4);
  // The sum covers everything up to its own four bytes: the body and the five bytes of counts.
  if (~CrcUpdate(~0u, bytes.substr(0, body.size() + 5)) != crc) return Refused(kIncomplete);
  if (std::uint64_t{keys} * kMinKeyBytes + readings > body.size()) return Refused(kAbsurd);

  Reader in(body);
  Record record;
  record.version = std::string(*in.Bytes(header_size)).substr(4);
  const auto word_size = in.Byte();
  const auto word = word_size ? in.Bytes(*word_size) : std::nullopt;
  if (!word) return Refused(kIncomplete);
  record.word = std::string(*word);
  // EventReader refuses events beyond these counts, so neither list outgrows its reservation.
  record.keys.reserve(keys);
  record.readings.reserve(readings);
  if (const char* why = EventReader(in, record, keys, readings).ReadAll()) return Refused(why);
  return DecodedRecord{std::move(record), {}};
}

std::string EncodeRecord(const Record& record) {
  RecordWriter writer(record.word, record.version);
  // The writer has already cut overlong fields, so without this test the result would be a
  // shortened record instead of an empty string.
  if (record.word.size() > kMaxWordBytes || record.version.size() > 255) return {};
  // All readings go first, then all keys. Decoding gives back the same two lists, but the bytes
  // can differ from a record whose events were written interleaved.
  for (const RecordedReading r : record.readings)
    if (!writer.AddReading(r)) return {};
  for (const RecordedKey& k : record.keys)
    if (!(k.is_break ? writer.AddBreak(k.place) : writer.AddKey(k.place, k.byte))) return {};
  return writer.Bytes();
}

// Base64 in the URL alphabet without padding signs: three bytes make four characters, and one or
// two left over make two or three. The bytes 'c', 'h', 1 that open a record become "Y2gB".
std::string RecordText(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() * 4 + 2) / 3);
  std::size_t i = 0;
  auto at = [&bytes](std::size_t k) { return std::uint32_t{static_cast<std::uint8_t>(bytes[k])}; };
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t v = at(i) << 16 | at(i + 1) << 8 | at(i + 2);
    for (int s = 18; s >= 0; s -= 6) out.push_back(kAlphabet[(v >> s) & 63]);
  }
  if (bytes.size() - i == 1) {
    const std::uint32_t v = at(i) << 16;
    out.push_back(kAlphabet[(v >> 18) & 63]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
  } else if (bytes.size() - i == 2) {
    const std::uint32_t v = at(i) << 16 | at(i + 1) << 8;
    out.push_back(kAlphabet[(v >> 18) & 63]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
    out.push_back(kAlphabet[(v >> 6) & 63]);
  }
  return out;
}

std::optional<std::string> RecordBytes(std::string_view text) {
  // One character left over holds six bits, too few for a byte, so no encoding has this length.
  if (text.size() % 4 == 1) return std::nullopt;
  std::string out;
  out.reserve(text.size() * 3 / 4);
  std::uint32_t acc = 0;
  int bits = 0;
  for (const char c : text) {
    int v;
    if (c >= 'A' && c <= 'Z')
      v = c - 'A';
    else if (c >= 'a' && c <= 'z')
      v = c - 'a' + 26;
    else if (c >= '0' && c <= '9')
      v = c - '0' + 52;
    else if (c == '-')
      v = 62;
    else if (c == '_')
      v = 63;
    else
      return std::nullopt;
    // Old bits fall off the top of acc harmlessly, because at most 12 of its low bits are still
    // needed.
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((acc >> bits) & 0xFF));
    }
  }
  // The bits left over are padding: zero in the one text each byte string has.
  if ((acc & ((1u << bits) - 1)) != 0) return std::nullopt;
  return out;
}

ParsedLink ParseRecordLink(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  ParsedLink parsed;
  // The text form is a third longer than the bytes, so twice the limit leaves room for the link
  // around it.
  if (text.size() > kMaxRecordBytes * 2) {
    parsed.error = kTooBig;
    return parsed;
  }
  if (const std::size_t hash = text.find('#'); hash != std::string_view::npos) text = text.substr(hash + 1);
  // The record alphabet has no '=', so one can only belong to fields such as r= and t=. Without
  // any, the whole text is taken as the record.
  const bool fields = text.find('=') != std::string_view::npos;
  if (!fields) {
    parsed.link.data = std::string(text);
  } else {
    bool have_data = false;
    while (!text.empty()) {
      const std::size_t amp = text.find('&');
      const std::string_view field = text.substr(0, amp);
      text = amp == std::string_view::npos ? std::string_view{} : text.substr(amp + 1);
      // Fields with other names are passed over, and a repeated field replaces the earlier one.
      if (field.starts_with("r=")) {
        parsed.link.data = std::string(field.substr(2));
        have_data = true;
      } else if (field.starts_with("t=")) {
        const std::string_view number = field.substr(2);
        std::uint32_t seconds = 0;
        const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), seconds);
        // from_chars stops at the first character that is not a digit, so "90s" parses as 90 but
        // leaves end short of the field's end and is refused.
        if (number.empty() || ec != std::errc{} || end != number.data() + number.size() ||
            seconds > kMaxStartSeconds) {
          parsed.error = "o momento do link (t=) nao e um numero de segundos de 0 a 86400";
          return parsed;
        }
        parsed.link.start_seconds = seconds;
      }
    }
    if (!have_data) {
      parsed.error = "o link nao tem gravacao (r=)";
      return parsed;
    }
  }
  if (parsed.link.data.empty()) parsed.error = "a gravacao esta vazia";
  return parsed;
}

DecodedRecord DecodeRecordLink(std::string_view text, std::uint32_t* start_seconds) {
  const ParsedLink parsed = ParseRecordLink(text);
  if (!parsed.error.empty()) return DecodedRecord{std::nullopt, parsed.error};
  const auto bytes = RecordBytes(parsed.link.data);
  if (!bytes) return Refused(kNotARecord);
  // Set once the text has decoded, before the record itself is checked, so it may change even when
  // the result is a refusal. A null pointer is allowed.
  if (start_seconds) *start_seconds = parsed.link.start_seconds;
  return DecodeRecord(*bytes);
}

RecordTextTail::Update RecordTextTail::Next(const RecordWriter& writer) {
  // The trailer moves with every event, so it is encoded again each time, together with the body
  // bytes after the last whole group of three.
  const std::string tail = writer.Body().substr(settled_) + writer.Trailer();
  Update update{settled_ / 3 * 4, RecordText(tail) + "\n"};
  // Three bytes always give the same four characters, so whole groups of the body never need
  // rewriting. With a body of 10 bytes, 9 are settled and the next update starts at character 12.
  // The same writer must be passed each time.
  settled_ = writer.Body().size() / 3 * 3;
  return update;
}

}  // namespace chato
