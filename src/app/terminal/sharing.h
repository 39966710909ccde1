// --record and --replay: the record read before anything starts (a bad
// one is refused with one message), the file kept up to date at every
// event so that a Ctrl+C or a crash keeps what ran.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "console/record.h"
#include "console/recording_platform.h"

namespace chato {

class Sharing {
 public:
  ~Sharing();
  // -1 to go on; otherwise the exit code, having said what is wrong.
  int Prepare(const std::string& replay_source, const std::string& record_file);
  bool Active() const { return active_; }
  // Sets the platform up to replay and record as asked.
  void Attach(RecordingPlatform& platform);
  // Why the record file stopped being written, if it did.
  const std::string& WriteError() const { return write_error_; }

 private:
  bool active_ = false;
  std::optional<Record> replay_;
  std::uint32_t start_seconds_ = 0;
  std::string record_file_;
  int fd_ = -1;
  RecordTextTail tail_;
  std::string write_error_;
};

// Milliseconds on the machine's steady clock.
std::uint64_t SteadyMilliseconds();

}  // namespace chato
