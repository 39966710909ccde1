// A record of a conversation: everything the program read from outside
// that decides what it does. Given the same readings of the time of day,
// the same answers of the machine (its name, its folder, its interpreter)
// and the same keys at the same places on its timeline, the program says
// and plays the same, to the frame. One format for every edition: these
// bytes, kept in a file or a link as text (link.h).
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

// What the machine told the program when asked, in the order it asked.
enum class AnswerKind : std::uint8_t {
  kVolumeLabel,       // the computer's name
  kNoVolumeLabel,     // it has none
  kCurrentDirectory,  // the folder the fake prompt shows
  kEnvironment,       // a variable: its name, a NUL, its value
  kProgramOutput,     // what the interpreter printed, in code page 850
};
inline constexpr int kAnswerKinds = 5;
struct RecordedAnswer {
  AnswerKind kind = AnswerKind::kNoVolumeLabel;
  std::string text;
  friend bool operator==(const RecordedAnswer&, const RecordedAnswer&) = default;
};

struct Record {
  std::uint8_t format = 0;      // the layout it was read from
  std::uint32_t behaviour = 0;  // the program's behaviour that made it (behaviour.h)
  std::string word;             // the command-line word, as the program read it
  std::vector<RecordedReading> readings;
  std::vector<RecordedKey> keys;
  // Empty in a record of the first format, which left them to the machine
  // that replays it.
  std::vector<RecordedAnswer> answers;
};

// The release this program is, for messages only: no record depends on it.
std::string_view ProgramVersion();

// Past this a record is refused, and a recording stops growing: hours of
// typing fit many times over, a stuck key does not.
inline constexpr std::size_t kMaxRecordBytes = 256 * 1024;
inline constexpr std::size_t kMaxWordBytes = 255;
// The longest answer kept: the interpreter's output, beyond what is shown.
inline constexpr std::size_t kMaxAnswerBytes = 64 * 1024;
// A wait longer than this between two keys is no conversation.
inline constexpr std::uint64_t kMaxGapMs = 24ull * 3600 * 1000;

// Builds a record as the conversation goes, one event at a time, so a
// record of any length costs the same per key.
class RecordWriter {
 public:
  explicit RecordWriter(std::string_view word);
  // False, with nothing added, once the record is full (or for a reading
  // no clock gives, or a place before the last one).
  // `ms`: where on the program's timeline it was read.
  bool AddReading(TimeOfDay t, std::uint64_t ms);
  bool AddReading(RecordedReading r);
  bool AddKey(TimelinePlace place, std::uint8_t byte);
  bool AddBreak(TimelinePlace place);
  bool AddAnswer(const RecordedAnswer& answer);
  bool Full() const { return full_; }
  std::uint32_t Keys() const { return key_count_; }

  // The whole record so far: the events, then a short trailer that
  // changes each time.
  std::string Bytes() const;

 private:
  bool AddPlaced(TimelinePlace place, std::uint8_t tag, std::uint8_t look_mask, const std::uint8_t* byte);
  bool Add(const std::string& event);
  std::string body_;
  std::uint32_t body_crc_;  // the running checksum of body_
  std::uint32_t key_count_ = 0;
  std::uint32_t reading_count_ = 0;
  std::uint32_t answer_count_ = 0;
  TimelinePlace last_place_{};
  ClockGuess guess_;
  bool full_ = false;
};

// A record, or why it cannot be replayed ("gravacao incompleta", ...).
// A whole record of another behaviour is refused too; `behaviour` then
// names it, so the page can send the visitor to the build that replays it.
struct DecodedRecord {
  std::optional<Record> record;
  std::string error;
  std::uint32_t behaviour = 0;
};
// Reads every format there has been.
DecodedRecord DecodeRecord(std::string_view bytes);
// The current format; empty when the record cannot be written (a place
// before the one before, a reading no clock gives, past the limit).
std::string EncodeRecord(const Record& record);

}  // namespace chato
