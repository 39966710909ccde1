// What the end-to-end tests share: the program's path, the way to the
// menu, and a run inside a shell that records the terminal modes.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "console/screen.h"
#include "platform/audio/speaker.h"
#include "platform/terminal/real_platform.h"
#include "platform/terminal/terminal.h"
#include "pty_session.h"

namespace chato::testing {

inline const std::string kChato = CHATO_BINARY;

// A word for a shell command line, whatever the clone's path holds.
inline std::string ShellQuote(const std::string& word) {
  std::string out = "'";
  for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}
inline const std::string kChatoShell = ShellQuote(kChato);

// A folder of the test's own, /tmp/chato-WHAT-XXXXXX, removed with all it
// holds when the test is done, however it ends.
struct TempDir {
  std::string path;
  explicit TempDir(const std::string& what = "e2e") {
    std::string pattern = "/tmp/chato-" + what + "-XXXXXX";
    if (const char* made = mkdtemp(pattern.data())) path = made;
  }
  ~TempDir() {
    if (!path.empty()) (void)!std::system(("rm -rf " + ShellQuote(path)).c_str());
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
};

// Answers the opening's follow-up questions, whichever comes, until the menu.
inline void AnswerUntilTheMenu(PtySession& s) {
  const bool menu = s.WaitFor(
      [&] {
        if (s.Contains("[0,1,2,3,4,5,6]?")) return true;
        s.Send("s");
        return false;
      },
      std::chrono::seconds(30));
  ASSERT_TRUE(menu) << s.ScreenText();
}

// A Ctrl+C, which ends any run with 255.
inline void EndWithABreak(PtySession& s) {
  s.Send("\x03");
  EXPECT_EQ(s.Wait(), 255) << s.ScreenText();
}

inline void ToTheMenu(PtySession& s, std::string_view name = "Zeca") {
  ASSERT_TRUE(s.WaitForText("Me diga qual e o seu nome, meu filho ->")) << s.ScreenText();
  s.Send(name);
  s.Send("\r");
  AnswerUntilTheMenu(s);
}

// In a child on a pty: shows `screen` once through the real terminal back
// end and gives the terminal back. 0 when it could, 4 when it could not open.
inline int ShowOnce(const Screen& screen) {
  Terminal terminal(BlinkMode::kSoft);
  std::string error;
  if (!terminal.Open(error)) return 4;
  terminal.Render(screen, true);
  terminal.Close();
  return 0;
}

// In a pty's child: `body` on the real platform, silent, over a real
// terminal, the program's signal handlers installed; what it says printed
// once the terminal is given back. The exit code is its own, or 3 when the
// terminal cannot be opened.
inline int OnARealTerminal(const std::function<int(RealPlatform&, Terminal&, std::string& say)>& body) {
  RealPlatform::InstallSignalHandlers();
  SilentSpeaker speaker;
  Terminal terminal(BlinkMode::kSoft);
  std::string error;
  if (!terminal.Open(error)) return 3;
  std::string said;
  int code = 0;
  {
    RealPlatform platform(terminal, speaker, {});
    code = body(platform, terminal, said);
  }
  terminal.Close();
  std::printf("%s\r\n", said.c_str());
  std::fflush(stdout);
  return code;
}

// The seed of a test's random moments: CHATO_TEST_SEED when set, so that a
// failing run can be replayed, else a fresh one. Printed either way.
inline unsigned TestSeed() {
  unsigned seed = 0;
  if (const char* given = std::getenv("CHATO_TEST_SEED"); given && *given) {
    seed = static_cast<unsigned>(std::strtoul(given, nullptr, 10));
  } else {
    seed = std::random_device{}();
  }
  std::cout << "[ seed     ] " << seed << " (CHATO_TEST_SEED=" << seed << " replays it)" << std::endl;
  return seed;
}

// The sanitizers' options as the suite has them, and more: for a run whose
// measure or whose limits the sanitizer's own workings would spoil (it keeps
// freed memory for a while; its leak check needs /proc and descriptors).
inline std::string SanitizerOptions(const std::string& more) {
  const char* given = std::getenv("ASAN_OPTIONS");
  return "ASAN_OPTIONS=" + std::string(given ? given : "") + ":" + more;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A shell command that records the terminal as the shell has it into `file`:
// its modes, and the file flags of the descriptor the shell shares with us.
inline std::string RecordTerminal(const std::string& file) {
  return "stty -g > " + file + "; grep flags /proc/self/fdinfo/0 >> " + file;
}

// Runs chato inside a shell that records the terminal before and after.
struct Wrapped {
  TempDir folder;
  std::string dir = folder.path;
  std::unique_ptr<PtySession> session;  // ends before its folder goes
  explicit Wrapped(const std::string& options, const std::vector<std::string>& environment = {}) {
    const std::string script = RecordTerminal(dir + "/before") + "; " + kChatoShell + " " + options +
                               "; echo $? > " + dir + "/code; " + RecordTerminal(dir + "/after");
    session =
        std::make_unique<PtySession>(std::vector<std::string>{"/bin/sh", "-c", script}, 25, 80, environment);
  }
  pid_t ChatoPid() const { return ChildOf(session->Pid()); }
};

}  // namespace chato::testing
