#include "console/console.h"

#include <algorithm>
#include <cassert>
#include <string>

#include "console/pc_facts.h"
#include "console/random.h"

namespace chato {
namespace {

constexpr std::size_t kEditorLimit = pc::kLineLimit;

struct ConsoleState {
  Platform* platform = nullptr;
  Screen screen;
  Generator generator;
  Text<kEditorLimit> previous_line;  // what Ctrl+D and Ctrl+F re-type from
  std::uint64_t presented = ~std::uint64_t{0};
  // What the program wrote since the last line end, for the subtitles.
  std::string line;
};

ConsoleState console;

Platform& P() {
  assert(console.platform != nullptr && "AttachConsole first");
  return *console.platform;
}

// A break ends the program at the next console operation, after "^C" and a
// line end, like the PC's break check.
void CheckBreak() {
  if (!P().BreakRequested()) return;
  console.screen.Put('^');
  console.screen.Put('C');
  console.screen.Put(13);
  console.screen.Put(10);
  P().Present(console.screen);
  throw ProgramExit{255};
}

// The user can look now: hand the screen over if it changed since last time.
void Show() {
  if (console.screen.Generation() == console.presented) return;
  console.presented = console.screen.Generation();
  P().Present(console.screen);
}

// The line written so far is complete: it goes to the subtitles' track.
// A line with less than two letters in it (a drawing, the dots of a wait,
// the letters of a word typed for the user one key at a time) says nothing
// to caption.
void EndCaption() {
  if (console.line.empty()) return;
  const auto letters = std::count_if(console.line.begin(), console.line.end(), [](char c) {
    const auto b = static_cast<std::uint8_t>(c);
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
  });
  if (letters >= 2) P().Caption(console.line);
  console.line.clear();
}

void Put(std::uint8_t ch) {
  if (ch == 7)
    P().Beep();
  else
    console.screen.Put(ch);
}

void EraseLast() {
  Put(8);
  Put(' ');
  Put(8);
}

}  // namespace

void AttachConsole(Platform& platform) {
  console = ConsoleState{};
  console.platform = &platform;
}

const Screen& ConsoleScreen() { return console.screen; }

void ClearScreen() {
  CheckBreak();
  EndCaption();
  console.screen.Clear();
}

void MoveCursor(std::uint8_t column, std::uint8_t row) {
  EndCaption();
  console.screen.MoveCursor(column, row);
}
std::uint8_t CursorColumn() { return static_cast<std::uint8_t>(console.screen.Column()); }
std::uint8_t CursorRow() { return static_cast<std::uint8_t>(console.screen.Row()); }
void SetCursorVisible(bool visible) { console.screen.SetCursorVisible(visible); }
void SetTextColour(Colour colour) { console.screen.SetTextColour(colour); }
void SetBackColour(Colour colour) { console.screen.SetBackColour(colour); }

void WriteText(std::string_view text) {
  CheckBreak();
  for (char c : text) {
    if (c == 13 || c == 10)
      EndCaption();
    else if (c != 7)
      console.line.push_back(c);
    Put(static_cast<std::uint8_t>(c));
  }
}

void WriteLine(std::string_view text) {
  WriteText(text);
  EndCaption();
  Put(13);
  Put(10);
}

bool KeyWaiting() {
  CheckBreak();
  EndCaption();
  Show();
  return P().KeyWaiting();
}

char ReadKey() {
  CheckBreak();
  EndCaption();
  Show();
  const bool waited = !P().KeyWaiting();
  const std::uint8_t key = P().ReadKey();
  CheckBreak();
  if (waited) P().Resync();
  return static_cast<char>(key);
}

// The screen is not handed over here: a flush takes no time, and a key the
// user types on seeing a question must reach the wait that follows, not
// this flush.
void FlushKeys() {
  CheckBreak();
  while (P().KeyWaiting()) P().ReadKey();
}

LongText ReadLine(std::uint8_t capacity) {
  Text<kEditorLimit> line;
  auto type = [&line](std::uint8_t ch) {
    if (line.size() >= kEditorLimit) return;
    line.Push(static_cast<char>(ch));
    Put(ch);
  };
  // Ctrl+D and Ctrl+F copy from the previous line at the same position.
  auto retype_one = [&line, &type]() {
    const Text<kEditorLimit>& previous = console.previous_line;
    if (line.size() >= previous.size()) return false;
    const auto ch = static_cast<std::uint8_t>(previous[line.size()]);
    if (ch < 32 || line.size() >= kEditorLimit) return false;
    type(ch);
    return true;
  };
  for (;;) {
    const auto key = static_cast<std::uint8_t>(ReadKey());
    if (key >= 32) {
      type(key);
      continue;
    }
    switch (key) {
      case pc::kBackspace:
      case pc::kEraseOne:
        if (!line.empty()) {
          line.PopBack();
          EraseLast();
        }
        break;
      case pc::kEscape:
      case pc::kEraseLine:
        while (!line.empty()) {
          line.PopBack();
          EraseLast();
        }
        break;
      case pc::kRetypeOne: retype_one(); break;
      case pc::kRetypeRest:
        while (retype_one()) {
        }
        break;
      case pc::kEnter:
        Put(13);
        Put(10);
        console.previous_line = line;
        return LongText(line.view().substr(0, capacity));
      default:  // other control codes, and the 0 that opens a two-part key
        break;
    }
  }
}

void ToneOn(std::uint16_t hz) {
  CheckBreak();
  // The speaker ignores what it cannot sound; the current tone goes on.
  if (hz <= 18) return;
  P().ToneOn(hz);
}

void ToneOff() { P().ToneOff(); }

void Pause(std::uint16_t ms) {
  CheckBreak();
  Show();
  P().Pause(ms);
}

void ReseedFromClock() { console.generator.seed = SeedFromTimeOfDay(P().Now()); }

std::uint16_t RandomBelow(std::uint16_t n) { return console.generator.Below(n); }

void VolumeLabel(VolumeSearch& info) {
  if (auto label = P().VolumeLabel()) info.Name = *label;
}

void QueryDriveSize(int drive) {
  CheckBreak();
  Show();
  P().QueryDriveSize(drive);
}

Text<255> ProgramArgument(int n) { return P().ProgramArgument(n); }
Text<67> CurrentDirectory() { return P().CurrentDirectory(); }
Text<255> EnvironmentValue(std::string_view name) { return P().EnvironmentValue(name); }

void MarkChapter(std::string_view title) { P().Chapter(title); }

void RunProgram(std::string_view program, std::string_view command_line) {
  CheckBreak();
  EndCaption();
  Show();
  const std::string output = P().RunProgram(program, command_line);
  P().Resync();
  CheckBreak();
  // Another program's words, not this one's: no caption.
  for (char c : output) Put(static_cast<std::uint8_t>(c));
}

void EndProgram(int exit_code) {
  EndCaption();
  Show();
  throw ProgramExit{exit_code};
}

}  // namespace chato
