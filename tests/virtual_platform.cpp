/*
 * Runs a program against a script instead of a user: keys wait in one queue, each with a rule for
 * when it arrives, and time is a counter that moves only when the program pauses or reads a key
 * due later. Reads and polls look only at the front of the queue, so keys come out strictly in
 * script order. Presented screens are kept as frames, which the helpers at the end turn into text
 * or search. The last two functions find a clock reading that makes the random generator draw what
 * a test wants.
 */
#include "virtual_platform.h"

#include <algorithm>

#include "console/console.h"

namespace chato::testing {

// Keys marked kWhenWaited never show up in KeyWaiting, only in ReadKey, so a loop that empties the
// keyboard leaves them, and whatever is queued behind them, in place.
void VirtualPlatform::Type(std::string_view keys) {
  for (char c : keys) keys_.push_back({static_cast<std::uint8_t>(c), kWhenWaited});
}

void VirtualPlatform::Special(std::uint8_t scan) {
  keys_.push_back({0, kWhenWaited});
  // Once the 0 has been read, the scan code counts as waiting at once, whatever the clock says.
  keys_.push_back({scan, kRightAfter});
}

void VirtualPlatform::TypeAt(std::uint64_t at_ms, std::string_view keys) {
  for (char c : keys) keys_.push_back({static_cast<std::uint8_t>(c), static_cast<std::int64_t>(at_ms)});
}

void VirtualPlatform::SpecialAt(std::uint64_t at_ms, std::uint8_t scan) {
  keys_.push_back({0, static_cast<std::int64_t>(at_ms)});
  keys_.push_back({scan, kRightAfter});
}

void VirtualPlatform::TypeAfter(std::uint64_t delay_ms, std::string_view keys) {
  // Each character carries the delay: "ab" with 50 puts b 50 ms after a was read.
  for (char c : keys) keys_.push_back({static_cast<std::uint8_t>(c), kAfterPrevious, delay_ms});
}

// Turns the front key's delay into a fixed time, once: after that its time is no longer
// kAfterPrevious, so further calls change nothing. With the clock at 1000 and a delay of 200 the
// key lands at 1200.
void VirtualPlatform::AnchorFront() {
  if (!keys_.empty() && keys_.front().at == kAfterPrevious)
    keys_.front().at = static_cast<std::int64_t>(now_ms + keys_.front().delay);
}

void VirtualPlatform::SetTimesOfDay(std::vector<TimeOfDay> times) {
  times_.assign(times.begin(), times.end());
  // Now() takes the front without checking, so the queue must never be empty.
  if (times_.empty()) times_.push_back(TimeOfDay{});
}

void VirtualPlatform::Present(const Screen& screen) {
  ++presents;
  if (record_frames) frames.push_back(screen);
}

bool VirtualPlatform::KeyWaiting() {
  if (keys_.empty()) return false;
  AnchorFront();
  const ScriptedKey& k = keys_.front();
  if (k.at == kRightAfter) return true;
  return k.at >= 0 && static_cast<std::uint64_t>(k.at) <= now_ms;
}

std::uint8_t VirtualPlatform::ReadKey() {
  if (keys_.empty())
    throw ScriptExhausted("the program waits for a key the script lacks; the screen:\n" + ScreenText());
  AnchorFront();
  const ScriptedKey k = keys_.front();
  keys_.pop_front();
  // Waiting for a key that comes later lets time pass.
  if (k.at >= 0 && static_cast<std::uint64_t>(k.at) > now_ms) now_ms = static_cast<std::uint64_t>(k.at);
  // The next key's delay must count from this read. Left to the next poll, it would start only
  // after any pause in between.
  AnchorFront();
  return k.byte;
}

void VirtualPlatform::Pause(std::uint16_t ms) {
  now_ms += ms;
  // A loop that only ends on a key (the siren) must not spin forever when
  // the script has none left.
  if (now_ms > 24ull * 3600 * 1000)
    throw ScriptExhausted("a day of virtual time went by; the screen:\n" + ScreenText());
}

TimeOfDay VirtualPlatform::Now() {
  const TimeOfDay t = times_.front();
  if (times_.size() > 1) times_.pop_front();
  return t;
}

Text<255> VirtualPlatform::ProgramArgument(int n) {
  // Arguments count from 1, and one out of range reads as empty.
  if (n < 1 || static_cast<std::size_t>(n) > arguments.size()) return {};
  return Text<255>(arguments[static_cast<std::size_t>(n - 1)]);
}

Text<255> VirtualPlatform::EnvironmentValue(std::string_view name) {
  auto it = environment.find(std::string(name));
  return it == environment.end() ? Text<255>() : Text<255>(it->second);
}

std::string VirtualPlatform::RunProgram(std::string_view path, std::string_view command_line) {
  programs_run.emplace_back(path, command_line);
  return program ? program(path, command_line) : std::string();
}

std::string Row(const Screen& screen, int row) {
  std::string s;
  for (int c = 1; c <= Screen::kColumns; ++c) s.push_back(static_cast<char>(screen.At(c, row).ch));
  // On a blank row the search returns npos, and npos + 1 wraps to 0, so the whole string is
  // erased.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

std::string Cells(const Screen& screen, int column, int row, int count) {
  std::string s;
  for (int c = column; c < column + count && c <= Screen::kColumns; ++c)
    s.push_back(static_cast<char>(screen.At(c, row).ch));
  return s;
}

std::string Row(int row) { return Row(ConsoleScreen(), row); }

std::string ScreenText(const Screen& screen) {
  std::string s;
  for (int r = 1; r <= Screen::kRows; ++r) {
    if (r < 10) s += ' ';
    s += std::to_string(r);
    s += '|';
    s += Row(screen, r);
    s += '\n';
  }
  s += "cursor at column ";
  s += std::to_string(screen.Column());
  s += ", row ";
  s += std::to_string(screen.Row());
  s += '\n';
  return s;
}

std::string ScreenText() { return ScreenText(ConsoleScreen()); }

std::vector<std::string> Rows(int first, int last) {
  std::vector<std::string> rows;
  for (int r = first; r <= last; ++r) rows.push_back(Row(r));
  return rows;
}

std::vector<std::string> NonEmptyTail() {
  int last = Screen::kRows;
  while (last > 0 && Row(last).empty()) --last;
  // On a blank screen last is 0 and the result is empty.
  return Rows(1, last);
}

// The result points into vp.frames, so it holds only until another frame is recorded or the list
// changes. Null means no recorded frame has the row.
const Screen* ScreenShowing(const VirtualPlatform& vp, std::string_view row_text, Which which) {
  auto shows = [&](const Screen& f) {
    for (int r = 1; r <= Screen::kRows; ++r)
      if (Row(f, r) == row_text) return true;
    return false;
  };
  if (which == Which::kFirst) {
    for (const Screen& f : vp.frames)
      if (shows(f)) return &f;
  } else {
    const auto last = std::find_if(vp.frames.rbegin(), vp.frames.rend(), shows);
    if (last != vp.frames.rend()) return &*last;
  }
  return nullptr;
}

std::vector<std::string> FrameShowing(const VirtualPlatform& vp, std::string_view row_text, Which which) {
  const Screen* s = ScreenShowing(vp, row_text, which);
  if (!s) return {};
  int last = Screen::kRows;
  while (last > 0 && Row(*s, last).empty()) --last;
  std::vector<std::string> rows;
  for (int r = 1; r <= last; ++r) rows.push_back(Row(*s, r));
  return rows;
}

// Tries the 360,000 hundredths of the hour from 12:00 in order and returns the first that fits, so
// the same predicate gives the same time on each run.
TimeOfDay TimeOfDayWhere(const std::function<bool(Generator)>& draws) {
  for (int minute = 0; minute < 60; ++minute)
    for (int second = 0; second < 60; ++second)
      for (int hundredth = 0; hundredth < 100; ++hundredth) {
        const TimeOfDay t{12, static_cast<std::uint8_t>(minute), static_cast<std::uint8_t>(second),
                          static_cast<std::uint8_t>(hundredth)};
        if (draws(Generator{SeedFromTimeOfDay(t)})) return t;
      }
  throw std::logic_error("no time of day in the hour makes those draws");
}

TimeOfDay TimeOfDayDrawing(std::uint16_t n, std::uint16_t value) {
  return TimeOfDayWhere([=](Generator g) { return g.Below(n) == value; });
}

}  // namespace chato::testing
