// --replay and --record: the record to replay, read whole before anything
// starts (a bad one is refused with one message), and the file a run is
// recorded into, which always holds a whole record: the one before, until
// the run has something new, then each new one in its place.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "record/format.h"

namespace chato {

// The record a file or a link (given on the command line) holds, and where
// its replay starts.
struct ReplaySource {
  Record record;
  std::uint32_t start_seconds = 0;
  std::string subtitles;  // the language a link asks its captions in, if any
};
// Nothing but the record is kept: a file or a pipe is read up to what a
// record may be and no further. -1 to go on; otherwise the exit code,
// having said what is wrong.
int ReadReplaySource(const std::string& source, std::optional<ReplaySource>& out);

class RecordFile {
 public:
  RecordFile() = default;
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;
  ~RecordFile();

  // Makes sure the run can record there and that no other run is
  // recording into the same file; writes nothing. -1 to go on; otherwise
  // the exit code, having said what is wrong.
  int Claim(const std::string& path);
  bool Claimed() const { return lock_fd_ >= 0; }
  // The whole record, written beside the file, flushed and renamed over
  // it: a crash or a full disk leaves the record before or this one.
  void Save(const RecordWriter& writer);
  // Why the file stopped being kept up to date, if it did.
  const std::string& WriteError() const { return write_error_; }

 private:
  std::string path_;
  std::string lock_path_;
  int lock_fd_ = -1;
  std::string write_error_;
};

// Milliseconds on the machine's steady clock.
std::uint64_t SteadyMilliseconds();

}  // namespace chato
