// What the launcher leaves behind: a signal mask inherited across exec,
// signals a shell or nohup set to ignored. The program starts clean
// whatever it was given, and gives a program it starts what it was given.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_helpers.h"
#include "platform/audio/speaker.h"
#include "platform/sdl/sound_card.h"
#include "platform/terminal/real_platform.h"
#include "platform/terminal/terminal.h"

namespace chato::testing {
namespace {

// One line of /proc/<pid>/status holding a signal set, as its bits.
std::uint64_t SignalSet(const std::string& status, const std::string& field) {
  std::istringstream in(status);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(field + ":", 0) == 0) return std::stoull(line.substr(field.size() + 1), nullptr, 16);
  return ~std::uint64_t{0};
}

std::uint64_t Bits(const std::vector<int>& signals) {
  std::uint64_t bits = 0;
  for (int sig : signals) bits |= std::uint64_t{1} << (sig - 1);
  return bits;
}

std::string StatusOf(pid_t pid) { return ReadFile("/proc/" + std::to_string(pid) + "/status"); }

// In the launcher's child, before the exec: the mask and dispositions it
// leaves behind.
void LeaveBehind(const std::vector<int>& blocked, const std::vector<int>& ignored) {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : blocked) sigaddset(&set, sig);
  sigprocmask(SIG_BLOCK, &set, nullptr);
  for (int sig : ignored) signal(sig, SIG_IGN);
}

struct LauncherCase {
  const char* name;
  std::vector<int> blocked;
  std::vector<int> ignored;
};

void PrintTo(const LauncherCase& c, std::ostream* os) { *os << c.name; }

class LauncherTest : public ::testing::TestWithParam<LauncherCase> {};

TEST_P(LauncherTest, ResizesAreSeenAndSigtermEndsIt) {
  const LauncherCase& c = GetParam();
  PtySession s([&] {
    LeaveBehind(c.blocked, c.ignored);
    execl(kChato.c_str(), kChato.c_str(), "--mute", nullptr);
    return 127;
  });
  ASSERT_TRUE(s.WaitForText("Me diga qual e o seu nome, meu filho ->")) << s.ScreenText();
  EXPECT_EQ(SignalSet(StatusOf(s.Pid()), "SigBlk"), 0u);
  s.Resize(20, 60);
  EXPECT_TRUE(s.WaitForText("Aumente a janela", std::chrono::seconds(5))) << s.ScreenText();
  s.Resize(25, 80);
  EXPECT_TRUE(s.WaitForText("Me diga qual e o seu nome, meu filho ->", std::chrono::seconds(5)))
      << s.ScreenText();
  kill(s.Pid(), SIGTERM);
  EXPECT_EQ(s.Wait(std::chrono::seconds(5)), 143);
  EXPECT_FALSE(s.AltScreen());
  EXPECT_TRUE(s.CursorVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Left, LauncherTest,
    ::testing::Values(
        LauncherCase{"Blocked", {SIGWINCH, SIGTERM, SIGINT, SIGHUP, SIGTSTP, SIGCONT, SIGUSR1}, {}},
        // A shell's `&` without job control ignores SIGINT and SIGQUIT;
        // a launcher may ignore more.
        LauncherCase{"Ignored", {}, {SIGINT, SIGQUIT, SIGTERM, SIGWINCH, SIGTSTP, SIGCONT, SIGCHLD}}),
    [](const ::testing::TestParamInfo<LauncherCase>& p) { return std::string(p.param.name); });

// Under nohup the hangup stays ignored, as asked; the terminal closing
// still ends the program, as its input ends.
TEST(Launcher, NohupKeepsSighupIgnored) {
  PtySession s([&] {
    LeaveBehind({}, {SIGHUP});
    execl(kChato.c_str(), kChato.c_str(), "--mute", nullptr);
    return 127;
  });
  ASSERT_TRUE(s.WaitForText("Me diga qual e o seu nome, meu filho ->")) << s.ScreenText();
  const std::string status = StatusOf(s.Pid());
  EXPECT_EQ(SignalSet(status, "SigIgn") & Bits({SIGHUP}), Bits({SIGHUP})) << status;
  EXPECT_EQ(SignalSet(status, "SigCgt") & Bits({SIGTERM, SIGINT}), Bits({SIGTERM, SIGINT})) << status;
  s.CloseTerminal();
  EXPECT_TRUE(s.WaitFor([&] { return Gone(s.Pid()); }, std::chrono::seconds(5)));
}

// The command interpreter gets the mask and the ignored signals the
// program was started with, not the program's own (it ignores SIGPIPE,
// catches SIGINT and SIGTERM, blocks nothing).
TEST(Launcher, TheCommandInterpreterGetsWhatTheLauncherGave) {
  const TempDir dir("launcher");
  const std::string script = dir.path + "/command.com";
  std::ofstream(script) << "#!/bin/sh\nexec grep -E '^Sig(Blk|Ign):' /proc/self/status\n";
  chmod(script.c_str(), 0700);
  const std::string seen = dir.path + "/seen";
  const std::vector<int> blocked{SIGUSR1, SIGUSR2, SIGWINCH};
  const std::vector<int> ignored{SIGINT, SIGQUIT, SIGHUP, SIGTERM};
  const PtyRun run = RunOnPty([&] {
    LeaveBehind(blocked, ignored);
    std::string out;
    const int code = OnARealTerminal([&](RealPlatform& platform, Terminal&, std::string&) {
      out = platform.RunProgram(script, "/C VOL");
      return 0;
    });
    std::ofstream(seen) << out << "Ours\t" << StatusOf(getpid());
    return code;
  });
  ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
  const std::string output = ReadFile(seen);
  const std::string child = output.substr(0, output.find("Ours\t"));
  const std::string ours = output.substr(output.find("Ours\t"));
  EXPECT_EQ(SignalSet(child, "SigBlk"), Bits(blocked)) << output;
  EXPECT_EQ(SignalSet(child, "SigIgn"), Bits(ignored)) << output;
  // The program itself: nothing blocked, SIGHUP left ignored, the rest its own.
  EXPECT_EQ(SignalSet(ours, "SigBlk"), 0u) << output;
  EXPECT_EQ(SignalSet(ours, "SigIgn") & Bits(ignored), Bits({SIGHUP, SIGQUIT})) << output;
}

}  // namespace
}  // namespace chato::testing
