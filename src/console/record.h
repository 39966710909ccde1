// A record of a conversation: everything the program read from outside
// that decides what it does. Given the same readings of the time of day and
// the same keys at the same places on its timeline, the program says and
// plays the same, to the frame; the screens, the sound and the disk services
// run live. One format for every edition: bytes for a file, text for the
// fragment of a link (#r=DATA).
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/platform.h"

namespace chato {

// Where on the program's timeline something happened: the milliseconds its
// pauses and its waits for a key add up to, and how many times the program
// had looked for a key or a break since that millisecond began. Looks are
// the program's own steps, so a key lands on the same look in every replay,
// whatever the machine's speed.
struct TimelinePlace {
  std::uint64_t ms = 0;
  std::uint32_t look = 0;
  friend auto operator<=>(const TimelinePlace&, const TimelinePlace&) = default;
};

// A key byte the program read, or a break (Ctrl+C, a closed terminal),
// where the program first saw it.
struct RecordedKey {
  TimelinePlace place;
  std::uint8_t byte = 0;
  bool is_break = false;
  friend bool operator==(const RecordedKey&, const RecordedKey&) = default;
};

// A reading of the time of day, kept as what it differs by from a guess:
// the reading before it as it was (a clock that stands still), or moved on
// by the milliseconds the program's timeline went since (a clock that
// runs, as real ones do: then it differs by a few hundredths at most).
struct RecordedReading {
  bool runs = false;
  std::int32_t off = 0;  // hundredths of a second, less than half a day either way
  friend bool operator==(const RecordedReading&, const RecordedReading&) = default;
};

// The guess, kept the same way by whoever writes readings and whoever
// replays them; each reading moves it on.
class ClockGuess {
 public:
  RecordedReading Code(TimeOfDay t, std::uint64_t ms);
  TimeOfDay Reading(RecordedReading r, std::uint64_t ms);

 private:
  std::uint32_t last_ = 0;  // hundredths since midnight
  std::uint64_t last_ms_ = 0;
};

struct Record {
  std::string version;  // the program's, which alone replays it the same
  std::string word;     // the command-line word, as the program read it
  std::vector<RecordedReading> readings;
  std::vector<RecordedKey> keys;
};

// The version records are made and replayed by.
std::string_view ProgramVersion();

// Past this a record is refused, and a recording stops growing: hours of
// typing fit many times over, a stuck key does not.
inline constexpr std::size_t kMaxRecordBytes = 256 * 1024;
inline constexpr std::size_t kMaxWordBytes = 255;
// A wait longer than this between two keys is no conversation.
inline constexpr std::uint64_t kMaxGapMs = 24ull * 3600 * 1000;

// Builds a record as the conversation goes, one event at a time, so a
// record of any length costs the same per key. The bytes so far only grow
// (Body()); the short trailer after them (Trailer()) changes each time.
class RecordWriter {
 public:
  explicit RecordWriter(std::string_view word, std::string_view version = ProgramVersion());
  // False, with nothing added, once the record is full (or for a reading
  // no clock gives, or a place before the last one).
  // `ms`: where on the program's timeline it was read.
  bool AddReading(TimeOfDay t, std::uint64_t ms);
  bool AddReading(RecordedReading r);
  bool AddKey(TimelinePlace place, std::uint8_t byte);
  bool AddBreak(TimelinePlace place);
  bool Full() const { return full_; }
  std::uint32_t Keys() const { return key_count_; }

  const std::string& Body() const { return body_; }
  std::string Trailer() const;
  std::string Bytes() const { return body_ + Trailer(); }

 private:
  bool AddPlaced(TimelinePlace place, std::uint8_t tag, const std::uint8_t* byte);
  bool Add(const std::string& event);
  std::string body_;
  std::uint32_t body_crc_;  // the running checksum of body_
  std::uint32_t key_count_ = 0;
  std::uint32_t reading_count_ = 0;
  TimelinePlace last_place_{};
  ClockGuess guess_;
  bool full_ = false;
};

// A record, or why it cannot be replayed ("gravacao incompleta", ...).
struct DecodedRecord {
  std::optional<Record> record;
  std::string error;
};
DecodedRecord DecodeRecord(std::string_view bytes);
// Empty when the record cannot be written (a place before the one before,
// a reading no clock gives, past the limit).
std::string EncodeRecord(const Record& record);

// The CRC-32 (as zlib's) that seals a record.
std::uint32_t RecordChecksum(std::string_view bytes);

// The text form: base64url without padding, safe in a link's fragment.
std::string RecordText(std::string_view bytes);
std::optional<std::string> RecordBytes(std::string_view text);

// What a link, a record's text (a file holding one), or r=DATA&t=SECONDS
// give: the record's text and where the replay starts, in seconds.
struct RecordLink {
  std::string data;
  std::uint32_t start_seconds = 0;
};
// Empty `error` on success; the message otherwise.
struct ParsedLink {
  RecordLink link;
  std::string error;
};
// A start past this is no moment of any conversation.
inline constexpr std::uint32_t kMaxStartSeconds = 24 * 3600;
ParsedLink ParseRecordLink(std::string_view text);
// A link's text all the way to a record, or the one reason it is refused.
DecodedRecord DecodeRecordLink(std::string_view text, std::uint32_t* start_seconds = nullptr);

// Keeps a record's text in a file up to date at the cost of its last few
// bytes per event: the text of the body's complete three-byte groups never
// changes, so only what follows them is written again. The file holds the
// text and a line end.
class RecordTextTail {
 public:
  struct Update {
    std::size_t offset;  // where in the file `text` goes; the file ends after it
    std::string text;
  };
  Update Next(const RecordWriter& writer);

 private:
  std::size_t settled_ = 0;  // body bytes whose text is written for good (a multiple of 3)
};

}  // namespace chato
