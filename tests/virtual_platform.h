// A deterministic platform for scene tests: scripted keys, a virtual clock
// that makes every pause instant, a settable time of day, a log of tones
// and the screen to assert on. A read the script cannot answer fails the
// test at once, with the screen printed.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/pc_facts.h"
#include "console/platform.h"
#include "console/random.h"

namespace chato::testing {

struct ToneEvent {
  std::uint64_t at_ms;
  std::uint16_t hz;  // 0: tone off
  friend bool operator==(const ToneEvent&, const ToneEvent&) = default;
};

// A line of the subtitles' track (code page 850, as written) and when.
struct CaptionEvent {
  std::uint64_t at_ms;
  std::string line;
};

struct DriveQuery {
  std::uint64_t at_ms;
  int drive;
};

// The PC's scan codes of keys without a character, by name.
using pc::kDown;
using pc::kF1;
using pc::kLeft;
using pc::kRight;
using pc::kUp;

class ScriptExhausted : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class VirtualPlatform : public Platform {
 public:
  // --- the script -------------------------------------------------------
  // Keys the user types when the program next waits for one (so a flush
  // before a question does not eat them).
  void Type(std::string_view keys);
  void Enter() { Type("\r"); }
  void Line(std::string_view text) {  // a typed line and its Enter
    Type(text);
    Enter();
  }
  void Special(std::uint8_t scan);  // 0, then the scan code
  // Keys that land in the queue at a virtual time, waiting or not.
  void TypeAt(std::uint64_t at_ms, std::string_view keys);
  void SpecialAt(std::uint64_t at_ms, std::uint8_t scan);
  // Keys that land in the queue `delay_ms` after the key before them was
  // read (or now, for the first), waiting or not: a key pressed during a
  // pause or a siren.
  void TypeAfter(std::uint64_t delay_ms, std::string_view keys);
  // Successive clock readings; the last one stays.
  void SetTimesOfDay(std::vector<TimeOfDay> times);
  void SetTimeOfDay(TimeOfDay t) { SetTimesOfDay({t}); }
  void BreakAt(std::uint64_t at_ms) { break_at_ = at_ms; }

  std::optional<Text<12>> volume_label;
  std::vector<std::string> arguments;  // arguments[0] is the first word
  std::string current_directory = "/home/mane";
  std::map<std::string, std::string> environment;
  std::function<std::string(std::string_view, std::string_view)> program;

  // --- what happened ----------------------------------------------------
  std::uint64_t now_ms = 0;
  std::vector<ToneEvent> tones;
  std::vector<std::uint64_t> beeps;
  std::vector<CaptionEvent> captions;  // the subtitles' track, when recording
  bool record_captions = true;
  std::vector<DriveQuery> drive_queries;
  std::vector<std::pair<std::string, std::string>> programs_run;
  int presents = 0;
  std::vector<Screen> frames;  // every presented screen, when recording
  bool record_frames = true;
  std::size_t KeysLeft() const { return keys_.size(); }

  // --- Platform ---------------------------------------------------------
  void Present(const Screen& screen) override;
  void Caption(std::string_view line) override {
    if (record_captions) captions.push_back({now_ms, std::string(line)});
  }
  void Beep() override { beeps.push_back(now_ms); }
  bool BreakRequested() override { return break_at_ && now_ms >= *break_at_; }
  bool KeyWaiting() override;
  std::uint8_t ReadKey() override;
  void Pause(std::uint16_t ms) override;
  void Resync() override {}
  TimeOfDay Now() override;
  void ToneOn(std::uint16_t hz) override { tones.push_back({now_ms, hz}); }
  void ToneOff() override { tones.push_back({now_ms, 0}); }
  std::optional<Text<12>> VolumeLabel() override { return volume_label; }
  void QueryDriveSize(int drive) override { drive_queries.push_back({now_ms, drive}); }
  Text<255> ProgramArgument(int n) override;
  Text<67> CurrentDirectory() override { return Text<67>(current_directory); }
  Text<255> EnvironmentValue(std::string_view name) override;
  std::string RunProgram(std::string_view path, std::string_view command_line) override;

 private:
  static constexpr std::int64_t kWhenWaited = -1;
  static constexpr std::int64_t kRightAfter = -2;  // second half of a two-part key
  static constexpr std::int64_t kAfterPrevious = -3;
  struct ScriptedKey {
    std::uint8_t byte;
    std::int64_t at;
    std::uint64_t delay = 0;
  };
  void AnchorFront();
  std::deque<ScriptedKey> keys_;
  std::deque<TimeOfDay> times_{TimeOfDay{}};
  std::optional<std::uint64_t> break_at_;
};

// --- screen helpers -------------------------------------------------------
// Row text (1-based), trailing blanks dropped.
std::string Row(const Screen& screen, int row);
std::string Row(int row);
// `count` cells from (column, row) as text, blanks kept.
std::string Cells(const Screen& screen, int column, int row, int count);
// The whole screen as text, one line per row, for failure messages.
std::string ScreenText(const Screen& screen);
std::string ScreenText();
// Rows `first` to `last` as a vector, for EXPECT_THAT comparisons.
std::vector<std::string> Rows(int first, int last);
// The rows from 1 down to the last row holding text.
std::vector<std::string> NonEmptyTail();

// The rows, down to the last one with text, of the last presented frame
// that has a row reading exactly `row_text`; empty when none had it.
enum class Which { kLast, kFirst };
std::vector<std::string> FrameShowing(const VirtualPlatform& vp, std::string_view row_text,
                                      Which which = Which::kLast);
// The screen of that frame.
const Screen* ScreenShowing(const VirtualPlatform& vp, std::string_view row_text, Which which = Which::kLast);

// A time of day whose seed makes the given draws come out. The predicate
// gets a generator freshly seeded from the candidate time.
TimeOfDay TimeOfDayWhere(const std::function<bool(Generator)>& draws);
// Shorthand: the first draw below n after a re-seed gives `value`.
TimeOfDay TimeOfDayDrawing(std::uint16_t n, std::uint16_t value);

}  // namespace chato::testing
