// Faults from outside: signals at any moment, the terminal window closing,
// a storm of resizes, a huge paste. Whatever happens, the user's terminal
// comes back as it was and the program never spins.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <csignal>
#include <cstddef>
#include <random>
#include <thread>

#include "e2e_helpers.h"

namespace chato::testing {
namespace {

enum class Moment { kLineEdit, kSiren, kTone };

struct FaultCase {
  const char* name;
  int signal;
  Moment moment;
  int exit_code;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class SignalTest : public ::testing::TestWithParam<FaultCase> {};

// Brings the program to the moment, then waits a random while inside it.
void ReachMoment(PtySession& s, Moment moment, std::mt19937& random) {
  auto within = [&](int from_ms, int to_ms) {
    std::this_thread::sleep_for(
        std::chrono::milliseconds(std::uniform_int_distribution(from_ms, to_ms)(random)));
  };
  switch (moment) {
    case Moment::kLineEdit:
      ASSERT_TRUE(s.WaitForText("Me diga qual e o seu nome, meu filho ->")) << s.ScreenText();
      s.Send("Zeq");
      ASSERT_TRUE(s.WaitForText("->Zeq")) << s.ScreenText();
      within(0, 200);
      return;
    case Moment::kSiren:
      ToTheMenu(s);
      s.Send("5");
      ASSERT_TRUE(s.WaitForText("TARADO!!!")) << s.ScreenText();
      within(0, 700);
      return;
    case Moment::kTone:  // the second of 1500 Hz before the tantrum
      ToTheMenu(s);
      s.Send("6");
      ASSERT_TRUE(s.WaitForText("computadores que nao querem trabalhar?")) << s.ScreenText();
      s.Send("s");
      within(100, 800);
      return;
  }
}

TEST_P(SignalTest, TheTerminalComesBackAndTheSoundStops) {
  const FaultCase& c = GetParam();
  const unsigned seed = TestSeed();
  SCOPED_TRACE("CHATO_TEST_SEED=" + std::to_string(seed));
  std::mt19937 random(seed);
  // With sound on: the sound card is SDL's disk driver, recording to a file.
  const TempDir audio_dir("audio");
  const std::string audio = audio_dir.path + "/out.raw";
  Wrapped w("", {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + audio});
  ReachMoment(*w.session, c.moment, random);
  if (HasFatalFailure()) return;
  const pid_t chato = w.ChatoPid();
  ASSERT_GT(chato, 0);
  kill(chato, c.signal);
  EXPECT_EQ(w.session->Wait(), 0);
  EXPECT_EQ(ReadFile(w.dir + "/code"), std::to_string(c.exit_code) + "\n");
  EXPECT_FALSE(ReadFile(w.dir + "/after").empty());
  EXPECT_EQ(ReadFile(w.dir + "/before"), ReadFile(w.dir + "/after"));
  EXPECT_TRUE(w.session->CursorVisible());
  EXPECT_FALSE(w.session->AltScreen());
  // The sound card was playing, and the program is gone: nothing sounds on.
  struct stat st {};
  EXPECT_EQ(stat(audio.c_str(), &st), 0);
  EXPECT_GT(st.st_size, 0);
  EXPECT_NE(kill(chato, 0), 0);
}

INSTANTIATE_TEST_SUITE_P(
    AtAnyMoment, SignalTest,
    ::testing::Values(FaultCase{"SigintMidLineEdit", SIGINT, Moment::kLineEdit, 255},
                      FaultCase{"SigtermMidLineEdit", SIGTERM, Moment::kLineEdit, 143},
                      FaultCase{"SighupMidLineEdit", SIGHUP, Moment::kLineEdit, 129},
                      FaultCase{"SigintMidSiren", SIGINT, Moment::kSiren, 255},
                      FaultCase{"SigtermMidSiren", SIGTERM, Moment::kSiren, 143},
                      FaultCase{"SighupMidSiren", SIGHUP, Moment::kSiren, 129},
                      FaultCase{"SigintMidTone", SIGINT, Moment::kTone, 255},
                      FaultCase{"SigtermMidTone", SIGTERM, Moment::kTone, 143},
                      FaultCase{"SighupMidTone", SIGHUP, Moment::kTone, 129},
                      // Every other signal that would end the program by default.
                      FaultCase{"SigquitMidLineEdit", SIGQUIT, Moment::kLineEdit, 131},
                      FaultCase{"Sigusr1MidLineEdit", SIGUSR1, Moment::kLineEdit, 138},
                      FaultCase{"Sigusr2MidLineEdit", SIGUSR2, Moment::kLineEdit, 140},
                      FaultCase{"SigalrmMidLineEdit", SIGALRM, Moment::kLineEdit, 142},
                      FaultCase{"SigvtalrmMidLineEdit", SIGVTALRM, Moment::kLineEdit, 154},
                      FaultCase{"SigprofMidLineEdit", SIGPROF, Moment::kLineEdit, 155},
                      FaultCase{"SigpollMidLineEdit", SIGPOLL, Moment::kLineEdit, 157},
                      FaultCase{"SigpwrMidLineEdit", SIGPWR, Moment::kLineEdit, 158},
                      FaultCase{"SigxcpuMidLineEdit", SIGXCPU, Moment::kLineEdit, 152},
                      FaultCase{"SigxfszMidLineEdit", SIGXFSZ, Moment::kLineEdit, 153},
                      FaultCase{"SigstkfltMidLineEdit", SIGSTKFLT, Moment::kLineEdit, 144},
                      FaultCase{"SigrtminMidLineEdit", SIGRTMIN, Moment::kLineEdit, 128 + SIGRTMIN},
                      FaultCase{"SigrtmaxMidSiren", SIGRTMAX, Moment::kSiren, 128 + SIGRTMAX},
                      FaultCase{"Sigusr1MidSiren", SIGUSR1, Moment::kSiren, 138}),
    [](const ::testing::TestParamInfo<FaultCase>& p) { return std::string(p.param.name); });

// The last cursor shape asked for (DECSCUSR), or -1 if none was.
int LastCursorShape(const std::string& output) {
  for (std::size_t end = output.rfind(" q"); end != std::string::npos && end > 0;
       end = output.rfind(" q", end - 1)) {
    std::size_t start = end;
    while (start > 0 && std::isdigit(static_cast<unsigned char>(output[start - 1]))) --start;
    if (start >= 2 && output.compare(start - 2, 2, "\x1b[") == 0)
      return start == end ? 0 : std::stoi(output.substr(start, end - start));
  }
  return -1;
}

struct CrashCase {
  const char* name;
  int signal;
};

void PrintTo(const CrashCase& c, std::ostream* os) { *os << c.name; }

class CrashTest : public ::testing::TestWithParam<CrashCase> {};

// A crash, sent or real: the terminal comes back (its modes, the normal
// screen, the cursor and its shape), and the program ends by the signal
// itself, as the shell and a core dump should see it.
TEST_P(CrashTest, GivesTheTerminalBackAndEndsByTheSignal) {
  const CrashCase& c = GetParam();
  Wrapped w("--mute");
  PtySession& s = *w.session;
  ASSERT_TRUE(s.WaitForText("Me diga qual e o seu nome, meu filho ->")) << s.ScreenText();
  s.Send("Zeq");
  ASSERT_TRUE(s.WaitForText("->Zeq")) << s.ScreenText();
  ASSERT_EQ(LastCursorShape(s.Output()), 3)
      << ::testing::PrintToString(s.Output().substr(0, 600));  // the PC's underline, to be undone
  const pid_t chato = w.ChatoPid();
  ASSERT_GT(chato, 0);
  kill(chato, c.signal);
  EXPECT_EQ(s.Wait(), 0);
  EXPECT_EQ(ReadFile(w.dir + "/code"), std::to_string(128 + c.signal) + "\n");
  EXPECT_FALSE(ReadFile(w.dir + "/after").empty());
  EXPECT_EQ(ReadFile(w.dir + "/before"), ReadFile(w.dir + "/after"));
  EXPECT_FALSE(s.AltScreen());
  EXPECT_TRUE(s.CursorVisible());
  EXPECT_NE(LastCursorShape(s.Output()), 3);
}

INSTANTIATE_TEST_SUITE_P(Signals, CrashTest,
                         ::testing::Values(CrashCase{"Sigsegv", SIGSEGV}, CrashCase{"Sigabrt", SIGABRT},
                                           CrashCase{"Sigbus", SIGBUS}, CrashCase{"Sigfpe", SIGFPE},
                                           CrashCase{"Sigill", SIGILL}, CrashCase{"Sigtrap", SIGTRAP},
                                           CrashCase{"Sigsys", SIGSYS}),
                         [](const ::testing::TestParamInfo<CrashCase>& p) {
                           return std::string(p.param.name);
                         });

// SIGCONT without a stop (kill -CONT, a debugger letting go, a CPU
// limiter): the screen is still the program's, and nothing is redrawn.
TEST(Faults, AContinueWithoutAStopRepaintsNothing) {
  PtySession s({kChato, "--mute"});
  ASSERT_TRUE(s.WaitForText("Me diga qual e o seu nome, meu filho ->")) << s.ScreenText();
  const std::size_t before = s.BytesRead();
  for (int i = 0; i < 30; ++i) {
    kill(s.Pid(), SIGCONT);
    s.WaitFor([] { return false; }, std::chrono::milliseconds(10));
  }
  s.Send("Z");
  ASSERT_TRUE(s.WaitForText("->Z")) << s.ScreenText();
  EXPECT_LT(s.BytesRead() - before, 512u) << "it repainted";
  EXPECT_TRUE(s.AltScreen());
  EXPECT_EQ(s.Output().find("\x1b[?1049l"), std::string::npos) << "it left its screen";
}

TEST(Faults, TheTerminalClosingEndsTheWaitWithoutSpinning) {
  PtySession s({kChato, "--mute"});
  ToTheMenu(s);
  s.CloseTerminal();
  const int status = s.Wait(std::chrono::seconds(10));
  // The hang-up signal, or the end of input seen first: either way it ends.
  EXPECT_TRUE(status == 129 || status == 255) << status;
  EXPECT_LT(s.CpuSeconds(), 0.5) << "it spun";
}

TEST(Faults, AThousandResizesDuringTheSirenLeaveACorrectScreen) {
  PtySession s({kChato, "--mute"});
  ToTheMenu(s);
  s.Send("5");
  ASSERT_TRUE(s.WaitForText("TARADO!!!")) << s.ScreenText();
  const int sizes[][2] = {{30, 100}, {24, 80}, {20, 60}, {40, 132}, {25, 80}};
  for (int i = 0; i < 1000; ++i) {
    s.Resize(sizes[i % 5][0], sizes[i % 5][1]);
    s.Drain();
  }
  s.Resize(25, 80);
  // All red, and the word at its place in either phase of the blink.
  const bool correct = s.WaitFor([&] {
    for (int r = 0; r < 25; ++r)
      for (int c = 0; c < 80; ++c)
        if (s.CellAt(r, c).bg_rgb != 0xAF0000) return false;  // the PC's red
    for (int r = 0; r < 25; ++r) {
      const std::string row = s.RowText(r);
      if (r == 11 ? !(row.empty() || row == std::string(34, ' ') + "TARADO!!!") : !row.empty()) return false;
    }
    return true;
  });
  EXPECT_TRUE(correct) << s.ScreenText();
  s.Send("x");
  EXPECT_TRUE(s.WaitForText("Escolha outro assunto, seu pervertido:")) << s.ScreenText();
}

// A process's memory at its peak so far, in bytes.
long PeakMemoryOf(pid_t pid) {
  const std::string status = ReadFile("/proc/" + std::to_string(pid) + "/status");
  const std::size_t at = status.find("VmHWM:");
  return at == std::string::npos ? -1 : std::atol(status.c_str() + at + 6) * 1024;
}

// Keys flooding in while the tantrum pauses wait in a bounded queue: the
// program's memory stays what it was, and a break still ends it.
TEST(Faults, AFloodOfKeysDuringTheTantrumKeepsTheMemoryBounded) {
  PtySession s({kChato, "--mute", "NODISK"}, 25, 80, {SanitizerOptions("quarantine_size_mb=0")});
  ToTheMenu(s);
  const pid_t chato = s.Pid();
  const long before = PeakMemoryOf(chato);
  ASSERT_GT(before, 0);
  s.Send("6");
  ASSERT_TRUE(s.WaitForText("computadores que nao querem trabalhar?")) << s.ScreenText();
  s.Send("s");
  ASSERT_TRUE(s.WaitForText("VOCE ME DEIXOU IRRITADO!")) << s.ScreenText();
  s.SendAll(std::string(32 << 20, 'x'));
  const long grown = PeakMemoryOf(chato) - before;
  EXPECT_LT(grown, 16L << 20) << "the keys took " << grown << " bytes";
  EndWithABreak(s);
}

TEST(Faults, AHugePasteAtTheNameIsCutAndTheRestKeepsItsOrder) {
  PtySession s({kChato, "--mute"});
  ASSERT_TRUE(s.WaitForText("Me diga qual e o seu nome, meu filho ->")) << s.ScreenText();
  // 100 KB in one line: the editor keeps 126 characters, the name 18, and
  // the Enter at the very end still arrives.
  std::string paste = "Zeca";
  while (paste.size() < std::size_t{100} * 1024) paste += "abcdefghijklmnopqrstuvwxyz";
  s.SendAll(paste + "\r");
  AnswerUntilTheMenu(s);
  EXPECT_TRUE(s.Contains("E ai, Zecaabcdefghijklmn, vamos bater um papo")) << s.ScreenText();
}

}  // namespace
}  // namespace chato::testing
