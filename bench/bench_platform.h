// A platform for measurements: real time (pauses on the monotonic clock or
// on the sound card), no terminal, keys from a script.
#pragma once

#include <chrono>
#include <deque>
#include <thread>
#include <vector>

#include "console/platform.h"
#include "platform/audio/speaker.h"

namespace chato::bench {

class BenchPlatform : public Platform {
 public:
  explicit BenchPlatform(Speaker& speaker) : speaker_(speaker) {}
  // A key lands in the queue `after` from now.
  void KeyAfter(std::chrono::milliseconds after) { key_at_ = SteadyClock::now() + after; }
  std::size_t pauses = 0;
  // The script as the scenes asked for it: each tone change at the sum of
  // the pauses before it.
  struct Scripted {
    std::uint64_t at_ms;
    std::uint16_t hz;
  };
  std::vector<Scripted> script;
  std::uint64_t scripted_ms = 0;

  void Present(const Screen&) override {}
  void Beep() override { speaker_.Beep(); }
  bool BreakRequested() override { return false; }
  bool KeyWaiting() override { return key_at_ && SteadyClock::now() >= *key_at_; }
  std::uint8_t ReadKey() override {
    if (key_at_) std::this_thread::sleep_until(*key_at_);
    key_at_.reset();
    return 'x';
  }
  void Pause(std::uint16_t ms) override {
    ++pauses;
    scripted_ms += ms;
    std::this_thread::sleep_until(speaker_.Advance(ms));
  }
  void Resync() override { speaker_.Resync(); }
  TimeOfDay Now() override { return {12, 0, 0, 0}; }
  void ToneOn(std::uint16_t hz) override {
    script.push_back({scripted_ms, hz});
    speaker_.ToneOn(hz);
  }
  void ToneOff() override {
    script.push_back({scripted_ms, 0});
    speaker_.ToneOff();
  }
  std::optional<Text<12>> VolumeLabel() override { return std::nullopt; }
  void QueryDriveSize(int) override {}
  Text<255> ProgramArgument(int) override { return {}; }
  Text<67> CurrentDirectory() override { return {}; }
  Text<255> EnvironmentValue(std::string_view) override { return {}; }
  std::string RunProgram(std::string_view, std::string_view) override { return {}; }

 private:
  Speaker& speaker_;
  std::optional<SteadyClock::time_point> key_at_;
};

}  // namespace chato::bench
