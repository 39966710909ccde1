#include "platform/web/web_platform.h"

#include <emscripten.h>

#include <optional>
#include <string>

#include "console/catalogue.h"
#include "console/cp850.h"
#include "console/pc_facts.h"
#include "platform/web/border.h"

namespace chato {

MillisecondClock::time_point WebPlatform::PageNow() { return MillisecondClock::At(emscripten_get_now()); }

void WebPlatform::Present(const Screen& screen) {
  PackScreen(screen, packed_);
  page::Present(packed_.cells.data(), static_cast<int>(packed_.cells.size()), screen.Column(), screen.Row(),
                screen.CursorVisible(), packed_.blinking);
}

// Every line goes to the page with its English, whether the visitor has the
// subtitles on or not: the button may be pressed at any moment.
void WebPlatform::Caption(std::string_view line) {
  // There once the page has fetched it: a line before has no English.
  const Catalogue* const english = BuiltInCatalogue("en");
  const std::string original = CaptionText(line);
  const std::optional<std::string> translated = english ? english->Translate(original) : std::nullopt;
  page::Caption(MillisecondClock::Ms(timeline_.Position(PageNow())), original.c_str(),
                translated ? translated->c_str() : "");
}

double WebPlatform::SoundAt() { return MillisecondClock::Ms(timeline_.Position(PageNow())); }

// The visit's first sound waits for the page's speaker to run, so that the
// chime is heard whole however late the audio starts, while the screen is
// up already: a first tone is held until the program's next pause (which
// has handed the screen over), and sounds from there, where the timeline
// starts afresh as after a key.
void WebPlatform::AwaitSpeaker() {
  if (speaker_asked_) return;
  speaker_asked_ = true;
  page::WaitForSound();
  timeline_.Resync();
}

void WebPlatform::SoundHeldTone() {
  if (speaker_asked_ || held_hz_ == 0) return;
  AwaitSpeaker();
  SendTone(held_hz_);
}

// Each change crosses to the page once, with the frame it is heard on.
void WebPlatform::SendTone(std::uint16_t hz) {
  const double at = SoundAt();
  if (const std::optional<std::int64_t> frame = Speaker().Tone(at, hz))
    page::Tone(at, hz, static_cast<double>(*frame));
}

void WebPlatform::Beep() {
  SoundHeldTone();
  AwaitSpeaker();
  const double at = SoundAt();
  page::Beep(at, static_cast<double>(Speaker().Beep(at)));
}

PageKeys& WebPlatform::Keys() {
  static PageKeys keys;
  return keys;
}

PageSpeaker& WebPlatform::Speaker() {
  static PageSpeaker speaker;
  return speaker;
}

bool WebPlatform::BreakRequested() { return Keys().BreakRequested(); }

bool WebPlatform::KeyWaiting() { return Keys().KeyWaiting(); }

std::uint8_t WebPlatform::ReadKey() {
  SoundHeldTone();
  while (!Keys().KeyWaiting()) {
    if (Keys().BreakRequested()) return 0;  // the caller's break check ends the program
    page::Wait(-1, true);
  }
  return Keys().TakeKey();
}

void WebPlatform::Pause(std::uint16_t ms) {
  SoundHeldTone();
  page::Wait(MillisecondClock::Ms(timeline_.Advance(PageNow(), ms)), false);
}

TimeOfDay WebPlatform::Now() {
  const std::uint32_t packed = page::TimeOfDay();
  // Hours sit in the top byte, then minutes, seconds and hundredths; each cast keeps the low eight
  // bits, so 0x0C1E0500 is 12:30:05.00.
  return TimeOfDay{static_cast<std::uint8_t>(packed >> 24), static_cast<std::uint8_t>(packed >> 16),
                   static_cast<std::uint8_t>(packed >> 8), static_cast<std::uint8_t>(packed)};
}

void WebPlatform::ToneOn(std::uint16_t hz) {
  if (speaker_asked_)
    SendTone(hz);
  else
    held_hz_ = hz;
}

void WebPlatform::ToneOff() {
  if (speaker_asked_)
    SendTone(0);
  else
    held_hz_ = 0;
}

// On the program's timeline, as pauses are, like the terminal's.
void WebPlatform::QueryDriveSize(int) {
  SoundHeldTone();
  page::Wait(MillisecondClock::Ms(
                 timeline_.Advance(PageNow(), static_cast<std::uint16_t>(pc::kDriveAccess.count()))),
             false);
}

// No disk to ask: the computer is named after the site it lives on.
std::optional<Text<12>> WebPlatform::VolumeLabel() {
  char utf8[256] = {};
  page::HostName(utf8, sizeof utf8);
  const std::string_view host(utf8);
  // An address (127.0.0.1, [::1]) names no one: the program's own name then.
  const bool named =
      host.find(':') == std::string_view::npos &&
      host.find_first_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ") != std::string_view::npos;
  return Text<12>(named ? FromHost(host.substr(0, host.find('.')), HostText::kLabel) : "CHATO");
}

Text<255> WebPlatform::ProgramArgument(int n) {
  char utf8[1024] = {};
  page::Argument(n, utf8, sizeof utf8);
  return Text<255>(Utf8ToCp850(utf8));
}

Text<67> WebPlatform::CurrentDirectory() { return Text<67>(kDirectory); }

}  // namespace chato
