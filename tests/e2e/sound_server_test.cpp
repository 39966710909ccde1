// The sound path users run, through a private PulseAudio server: the
// device rests while the program waits, and a server (or a disk driver's
// file) that stops answering never holds up the screen, the break key or
// the way out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include "console/console.h"
#include "e2e_helpers.h"
#include "platform/audio/speaker.h"
#include "platform/terminal/real_platform.h"
#include "platform/terminal/terminal.h"
#include "pulse_server.h"

namespace chato::testing {
namespace {

using namespace std::chrono_literals;

// `server` names the variable the macro declares: it cannot be parenthesised.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define START_PULSE(server) \
  PulseServer server;       \
  if (!server.Running()) GTEST_SKIP() << "pulseaudio cannot start here:\n" << server.Log()
// NOLINTEND(bugprone-macro-parentheses)

TEST(SoundServer, TheDeviceRestsWhileTheProgramWaitsAndSoundsAgainAfter) {
  START_PULSE(pulse);
  Wrapped w("", pulse.ClientEnvironment());
  PtySession& s = *w.session;
  ToTheMenu(s);
  if (HasFatalFailure()) return;
  std::this_thread::sleep_for(500ms);  // the last sound played out
  const pid_t chato = w.ChatoPid();
  const double before = CpuSecondsOf(chato) + CpuSecondsOf(pulse.Pid());
  std::this_thread::sleep_for(3s);
  const double used = CpuSecondsOf(chato) + CpuSecondsOf(pulse.Pid()) - before;
  // A device left running costs program and server together 3-10% of a core.
  EXPECT_LT(used, 0.03 * 3) << "program and server at the menu, in 3 s";
  // And the tantrum's tones open the device again, on time.
  s.Send("6");
  ASSERT_TRUE(s.WaitForText("Voce tem alguma coisa contra computadores")) << s.ScreenText();
  s.Send("s");
  ASSERT_TRUE(s.WaitForText("VOCE ME DEIXOU IRRITADO!", 5s)) << s.ScreenText();
  s.Send("\x03");
  EXPECT_EQ(s.Wait(), 0);
  EXPECT_EQ(ReadFile(w.dir + "/code"), "255\n") << s.ScreenText();
}

// Where the sound stops being taken, and when.
enum class Sink { kPulse, kFifo };
enum class When { kAtStart, kMidSiren };
struct StallCase {
  const char* name;
  Sink sink;
  When when;
};
void PrintTo(const StallCase& c, std::ostream* os) { *os << c.name; }

class StalledSound : public ::testing::TestWithParam<StallCase> {};

// Reads a FIFO for a while, then holds it open unread: the writer blocks.
struct StallingReader {
  explicit StallingReader(const std::string& path)
      : fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}
  ~StallingReader() {
    Stall();
    if (thread.joinable()) thread.join();
    if (fd >= 0) close(fd);
  }
  void Read() {
    thread = std::thread([this] {
      char buffer[65536];
      while (!stalled) {
        if (read(fd, buffer, sizeof buffer) <= 0) std::this_thread::sleep_for(1ms);
      }
    });
  }
  void Stall() { stalled = true; }
  int fd;
  std::atomic<bool> stalled{false};
  std::thread thread;
};

TEST_P(StalledSound, TheProgramGoesOnAndCtrlCEndsItAtOnce) {
  const StallCase& c = GetParam();
  std::unique_ptr<PulseServer> pulse;
  std::unique_ptr<StallingReader> reader;
  std::vector<std::string> environment;
  const TempDir folder("fifo");
  const std::string& dir = folder.path;
  if (c.sink == Sink::kPulse) {
    pulse = std::make_unique<PulseServer>();
    if (!pulse->Running()) GTEST_SKIP() << "pulseaudio cannot start here:\n" << pulse->Log();
    environment = pulse->ClientEnvironment();
    if (c.when == When::kAtStart) pulse->Freeze();
  } else {
    const std::string fifo = dir + "/sound";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    reader = std::make_unique<StallingReader>(fifo);
    ASSERT_GE(reader->fd, 0);
    if (c.when == When::kMidSiren) reader->Read();
    environment = {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + fifo};
  }
  auto stall = [&] {
    if (pulse) pulse->Freeze();
    if (reader) reader->Stall();
  };
  {
    Wrapped w("", environment);
    PtySession& s = *w.session;
    ASSERT_TRUE(s.WaitForText("Me diga qual e o seu nome, meu filho ->", 5s)) << "held up at start";
    if (c.when == When::kMidSiren) {
      s.Send("Zeca\r");
      AnswerUntilTheMenu(s);
      if (HasFatalFailure()) return;
      s.Send("5");
      ASSERT_TRUE(s.WaitForText("TARADO!!!")) << s.ScreenText();
      std::this_thread::sleep_for(300ms);
      stall();
      // Longer than the tone queue lasts: the siren goes on, on the clock.
      std::this_thread::sleep_for(5s);
      s.Drain();
      const std::size_t bytes = s.BytesRead();
      std::this_thread::sleep_for(500ms);
      s.Drain();
      EXPECT_GT(s.BytesRead(), bytes) << "the siren screen froze";
    }
    const auto asked = std::chrono::steady_clock::now();
    s.Send("\x03");
    EXPECT_EQ(s.Wait(5s), 0) << "still running 5 s after Ctrl+C";
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 5s);
    EXPECT_EQ(ReadFile(w.dir + "/code"), "255\n");
    EXPECT_FALSE(ReadFile(w.dir + "/after").empty());
    EXPECT_EQ(ReadFile(w.dir + "/before"), ReadFile(w.dir + "/after"));
    EXPECT_TRUE(s.CursorVisible());
    EXPECT_FALSE(s.AltScreen());
  }
  reader.reset();
  pulse.reset();
}

// Started with standard error closed, while the sound server takes the
// connection and never answers: the program waits for keys costing nothing,
// and ends at a break.
TEST(SoundServer, WithStandardErrorClosedAServerThatNeverAnswersCostsNoCpu) {
  START_PULSE(pulse);
  pulse.Freeze();
  Wrapped w("2>&-", pulse.ClientEnvironment());
  PtySession& s = *w.session;
  ASSERT_TRUE(s.WaitForText("Me diga qual e o seu nome, meu filho ->", 5s)) << s.ScreenText();
  const pid_t chato = w.ChatoPid();
  ASSERT_GT(chato, 0);
  const double before = CpuSecondsOf(chato);
  std::this_thread::sleep_for(2s);
  EXPECT_LT(CpuSecondsOf(chato) - before, 0.2) << "it spun waiting for the sound server";
  s.Send("\x03");
  EXPECT_EQ(s.Wait(5s), 0);
  EXPECT_EQ(ReadFile(w.dir + "/code"), "255\n");
  EXPECT_EQ(ReadFile(w.dir + "/before"), ReadFile(w.dir + "/after"));
}

TEST(Bells, WithSoundOffEachBellRingsTheTerminalOnce) {
  for (const char* bells : {"", "\a", "\a\a", "x\a\ay\a"}) {
    const std::string text = bells;
    SCOPED_TRACE(::testing::PrintToString(text));
    const PtyRun run = RunOnPty([&] {
      Terminal terminal(BlinkMode::kSoft);
      std::string error;
      if (!terminal.Open(error)) return 3;
      SilentSpeaker speaker;
      {
        RealPlatform platform(terminal, speaker, {});
        AttachConsole(platform);
        WriteText(text);
        Pause(1);
      }
      terminal.Close();
      return 0;
    });
    ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0);
    EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\a'),
              std::count(text.begin(), text.end(), '\a'));
  }
}

INSTANTIATE_TEST_SUITE_P(Sinks, StalledSound,
                         ::testing::Values(StallCase{"ServerFrozenAtStart", Sink::kPulse, When::kAtStart},
                                           StallCase{"ServerFrozenMidSiren", Sink::kPulse, When::kMidSiren},
                                           StallCase{"FifoNeverReadAtStart", Sink::kFifo, When::kAtStart},
                                           StallCase{"FifoStallsMidSiren", Sink::kFifo, When::kMidSiren}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace chato::testing
