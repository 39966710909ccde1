// The platform of the browser edition: the page's canvas for the screen,
// its key events for the keyboard, WebAudio for the speaker and the
// browser's clocks for time. The page's side lives in site/page/, across
// the border border.h lists; this side hands it the cells and asks it to
// wait, and reads the keys the page forwarded to PageKeys.
#pragma once

#include <cstdint>
#include <string>

#include "console/platform.h"
#include "platform/audio/timeline.h"
#include "platform/web/page_keys.h"
#include "platform/web/page_model.h"
#include "platform/web/page_speaker.h"

namespace chato {

class WebPlatform : public Platform {
 public:
  void Present(const Screen& screen) override;
  void Caption(std::string_view line) override;
  void Beep() override;
  bool BreakRequested() override;
  bool KeyWaiting() override;
  std::uint8_t ReadKey() override;
  void Pause(std::uint16_t ms) override;
  void Resync() override { timeline_.Resync(); }
  TimeOfDay Now() override;
  void ToneOn(std::uint16_t hz) override;
  void ToneOff() override;
  std::optional<Text<12>> VolumeLabel() override;
  void QueryDriveSize(int drive) override;
  Text<255> ProgramArgument(int n) override;
  Text<67> CurrentDirectory() override;
  Text<255> EnvironmentValue(std::string_view) override { return {}; }
  std::string RunProgram(std::string_view, std::string_view) override { return {}; }

  // The page's keyboard: there from the page's start, so that keys typed
  // while the program loads wait for it.
  static PageKeys& Keys();
  // The page's speaker: where each change is heard, handed over with it.
  static PageSpeaker& Speaker();

  // The directory the prompt shows: where the program would have lived.
  static constexpr const char* kDirectory = "C:\\CHATO";

 private:
  // Now on the page's clock.
  static MillisecondClock::time_point PageNow();
  // Where a tone or beep lands now, on the timeline.
  double SoundAt();
  void AwaitSpeaker();
  void SoundHeldTone();
  void SendTone(std::uint16_t hz);
  BasicTimeline<MillisecondClock::time_point> timeline_;
  PackedScreen packed_{};
  bool speaker_asked_ = false;  // the page's speaker waited for, once a visit
  std::uint16_t held_hz_ = 0;   // the first tone, until then
};

}  // namespace chato
