// Names from outside (a directory, a volume label) may hold terminal
// control sequences and broken UTF-8. They must reach the user's terminal
// as glyphs only: nothing in them may retitle, query or drive it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "console/console.h"
#include "console/cp850.h"
#include "console/screen.h"
#include "e2e_helpers.h"
#include "platform/audio/speaker.h"
#include "platform/host/host_services.h"
#include "platform/terminal/real_platform.h"
#include "platform/terminal/terminal.h"

namespace chato::testing {
namespace {

// A title change (OSC 0 ... BEL), a cursor report request, a C1 CSI on its
// own, invalid UTF-8, then a real accented letter.
const std::string kHostileDirectory =
    "a\x1b]0;PWNED\x07"
    "b\x1b[6n"
    "c\x9b"
    "31md\xff\xfe\xc3\xa9";
const std::string kHostileLabel = "\x1b]2;EV\x07\x1b[5n";
const std::string kAccentedLabel = "s\xc3\xa3o-jo\xc3\xa3o";

struct Rendered {
  std::string bytes;     // everything the program wrote to the terminal
  std::string answered;  // what the terminal would have answered back
  std::string title;
  std::string rows[3];
};

// Replays what the program wrote into a terminal, taking the screen as it
// was before the program gave the normal screen back.
Rendered Replay(const std::string& bytes) {
  Rendered r;
  r.bytes = bytes;
  VTerm* vt = vterm_new(25, 80);
  vterm_set_utf8(vt, 1);
  vterm_output_set_callback(
      vt, [](const char* s, size_t len, void* user) { static_cast<std::string*>(user)->append(s, len); },
      &r.answered);
  VTermScreen* screen = vterm_obtain_screen(vt);
  static VTermScreenCallbacks callbacks{};
  callbacks.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
    if (prop == VTERM_PROP_TITLE)
      if (value->string) static_cast<std::string*>(user)->append(value->string);
    return 1;
  };
  vterm_screen_set_callbacks(screen, &callbacks, &r.title);
  vterm_screen_reset(screen, 1);
  const std::size_t leave = r.bytes.rfind("\x1b[?1049l");
  const std::string shown = r.bytes.substr(0, leave);
  vterm_input_write(vt, shown.data(), shown.size());
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 80; ++col) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen, VTermPos{row, col}, &cell);
      AppendUtf8(r.rows[row], cell.chars[0] ? static_cast<char32_t>(cell.chars[0]) : U' ');
    }
    r.rows[row].erase(r.rows[row].find_last_not_of(' ') + 1);
  }
  vterm_free(vt);
  return r;
}

// In a child on a fresh pty: the current directory and the label, through
// the same conversions the program uses, written into the screen model and
// rendered by the terminal back end.
Rendered RenderHostileNames() {
  const TempDir base("inject");
  const std::string dir = base.path + "/" + kHostileDirectory;
  EXPECT_EQ(mkdir(dir.c_str(), 0700), 0);

  const PtyRun run = RunOnPty([&] {
    if (chdir(dir.c_str()) != 0) return 3;
    Screen screen;
    screen.Clear();
    for (char c : std::string(HostCurrentDirectory().view())) screen.Put(static_cast<std::uint8_t>(c));
    screen.MoveCursor(1, 2);
    for (char c : std::string(Text<12>(FromHost(kHostileLabel, HostText::kLabel)).view()))
      screen.Put(static_cast<std::uint8_t>(c));
    screen.MoveCursor(1, 3);
    for (char c : std::string(Text<12>(FromHost(kAccentedLabel, HostText::kLabel)).view()))
      screen.Put(static_cast<std::uint8_t>(c));
    return ShowOnce(screen);
  });
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
  return Replay(run.output);
}

// A lone C1 byte or invalid UTF-8 would leave the output undecodable.
void ExpectWholeUtf8(const std::string& bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    const std::size_t len = b < 0x80             ? 1
                            : (b & 0xE0) == 0xC0 ? 2
                            : (b & 0xF0) == 0xE0 ? 3
                            : (b & 0xF8) == 0xF0 ? 4
                                                 : 0;
    ASSERT_NE(len, 0u) << "a byte that starts no UTF-8 character at " << i;
    for (std::size_t k = 1; k < len; ++k)
      ASSERT_EQ(static_cast<unsigned char>(bytes[i + k]) & 0xC0, 0x80) << "broken UTF-8 at " << i;
    i += len;
  }
}

TEST(TerminalInjection, HostileNamesAppearAsGlyphsOnly) {
  const Rendered r = RenderHostileNames();
  ASSERT_FALSE(r.bytes.empty());
  // ESC is the arrow glyph; the bell in a name, and broken bytes, are
  // question marks.
  const std::string directory = "/a\u2190]0;PWNED?b\u2190[6nc?31md??\u00e9";
  EXPECT_TRUE(r.rows[0].ends_with(directory)) << r.rows[0];
  EXPECT_EQ(r.rows[1], "\u2190]2;EV?\u2190[5N");  // in capitals, as a label
  EXPECT_EQ(r.rows[2], "S\u00c3O-JO\u00c3O");     // accented letters too
  EXPECT_EQ(r.title, "") << "the window title was changed";
  EXPECT_EQ(r.answered, "") << "the terminal was made to answer a query";
  for (const char* forbidden : {"\x1b]0;PWNED", "\x1b]2;EV", "\x1b[6n", "\x1b[5n", "\x07"})
    EXPECT_EQ(r.bytes.find(forbidden), std::string::npos) << ::testing::PrintToString(std::string(forbidden));
  ExpectWholeUtf8(r.bytes);
}

// The command interpreter's output, written by the console where the fake
// prompt writes it: an escape sequence in it is glyphs, a bell or a
// backspace never acts (a flood of bells would ring for minutes, and
// without sound reach the terminal as controls), and its accented letters
// are the code page's.
TEST(TerminalInjection, AnInterpretersOutputIsShownAsDosShowsIt) {
  const TempDir base("inject");
  const std::string script = base.path + "/command.com";
  {
    std::ofstream out(script);
    out << "#!/bin/sh\n"
           "printf ' O volume na unidade C e S\\303\\203O\\033]0;PWNED\\007\\n'\n"
           "head -c 200 /dev/zero | tr '\\0' '\\007'\n"
           "printf '\\b\\b\\bfim\\n'\n";
  }
  chmod(script.c_str(), 0700);
  const PtyRun run = RunOnPty([&] {
    return OnARealTerminal([&](RealPlatform& platform, Terminal&, std::string&) {
      AttachConsole(platform);
      ClearScreen();
      RunProgram(script, "/C VOL");
      Pause(1);
      return 0;
    });
  });
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
  const Rendered r = Replay(run.output);
  EXPECT_EQ(r.rows[0], " O volume na unidade C e S\u00c3O\u2190]0;PWNED?");
  EXPECT_TRUE(r.rows[1].starts_with("??????????")) << r.rows[1];
  EXPECT_EQ(r.title, "") << "the window title was changed";
  EXPECT_EQ(r.bytes.find('\x07'), std::string::npos) << "a bell reached the terminal";
  ExpectWholeUtf8(r.bytes);
}

}  // namespace
}  // namespace chato::testing
