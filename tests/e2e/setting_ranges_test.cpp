// Settings from the environment that cannot mean anything here: the
// program starts as usual without them, and says so in one line once the
// terminal is given back.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "e2e_helpers.h"
#include "pulse_server.h"

namespace chato::testing {
namespace {

using namespace std::chrono_literals;

struct RangeCase {
  const char* name;
  const char* variable;
  std::string value;
  bool ignored;  // and so named on standard error
};

void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }

class SettingRange : public ::testing::TestWithParam<RangeCase> {};

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// On the sound path users run: the sound settings are read as the sound
// server is joined, and the server's client library reads one of them too.
TEST_P(SettingRange, TheGreetingComesAndTheSettingIsNamedOnceAfterTheScreen) {
  const RangeCase& c = GetParam();
  PulseServer pulse;
  if (!pulse.Running()) GTEST_SKIP() << "pulseaudio cannot start here:\n" << pulse.Log();
  std::vector<std::string> environment = pulse.ClientEnvironment();
  environment.push_back(std::string(c.variable) + "=" + c.value);
  PtySession s({kChato}, 25, 80, environment);
  // Normally there in under a second; a server's queue believed to be
  // minutes long held it back for as long, on the chime's first tone.
  ASSERT_TRUE(s.WaitForText("Me diga qual e o seu nome, meu filho ->", 10s)) << s.ScreenText();
  EndWithABreak(s);
  const std::string& out = s.Output();
  const std::string line = std::string("chato: ") + c.variable + "=";
  if (!c.ignored) {
    EXPECT_EQ(out.find(line), std::string::npos) << s.ScreenText();
    return;
  }
  EXPECT_EQ(Count(out, line), 1u) << s.ScreenText();
  EXPECT_EQ(Count(out, "ignorado"), 1u) << s.ScreenText();
  // On the user's screen, after the program's own is gone.
  const std::size_t left = out.rfind("\x1b[?1049l");
  ASSERT_NE(left, std::string::npos);
  EXPECT_GT(out.find(line), left) << s.ScreenText();
  EXPECT_FALSE(s.AltScreen());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingRange,
    ::testing::Values(RangeCase{"LatencyOneMinute", "PULSE_LATENCY_MSEC", "60000", true},
                      RangeCase{"LatencyOneHour", "PULSE_LATENCY_MSEC", "3600000", true},
                      RangeCase{"LatencyLargestUnsigned", "PULSE_LATENCY_MSEC", "4294967295", true},
                      // Past 32 bits: the client library ignores it, and so must the program.
                      RangeCase{"LatencyPastThirtyTwoBits", "PULSE_LATENCY_MSEC", "4294967296", true},
                      RangeCase{"LatencyTenToTheTwelfth", "PULSE_LATENCY_MSEC", "1000000000000", true},
                      RangeCase{"LatencyZero", "PULSE_LATENCY_MSEC", "0", true},
                      RangeCase{"LatencyNegative", "PULSE_LATENCY_MSEC", "-5", true},
                      RangeCase{"LatencyWithAUnit", "PULSE_LATENCY_MSEC", "20ms", true},
                      RangeCase{"LatencyInHexadecimal", "PULSE_LATENCY_MSEC", "0x7fffffff", true},
                      RangeCase{"LatencyWithAControl", "PULSE_LATENCY_MSEC", "9\x1b[2J", true},
                      RangeCase{"LatencyLeast", "PULSE_LATENCY_MSEC", "1", false},
                      RangeCase{"LatencyMost", "PULSE_LATENCY_MSEC", "2000", false},
                      RangeCase{"LatencyEmptyIsUnset", "PULSE_LATENCY_MSEC", "", false},
                      RangeCase{"BufferPastThirtyTwoBits", "CHATO_AUDIO_BUFFER", "4294967360", true},
                      RangeCase{"BufferTooSmall", "CHATO_AUDIO_BUFFER", "63", true},
                      RangeCase{"BufferTooLarge", "CHATO_AUDIO_BUFFER", "16385", true},
                      RangeCase{"BufferNotANumber", "CHATO_AUDIO_BUFFER", "512k", true},
                      RangeCase{"BufferNegative", "CHATO_AUDIO_BUFFER", "-256", true},
                      RangeCase{"BufferMost", "CHATO_AUDIO_BUFFER", "16384", false},
                      RangeCase{"BufferEmptyIsUnset", "CHATO_AUDIO_BUFFER", "", false},
                      // A locale the system lacks rules every category: the terminal's
                      // character set is then taken as UTF-8, as with none.
                      RangeCase{"AnUnknownLocale", "LC_ALL", "xx_YY.UTF-8", true}),
    [](const auto& each) { return std::string(each.param.name); });

// Terminfo entries whose numbers no terminal has, compiled into a
// directory of their own: each a name and its capabilities.
std::string HostileTerminfo() {
  static const std::string dir = [] {
    char tmpl[] = "/tmp/chato-terminfo-XXXXXX";
    std::string d = mkdtemp(tmpl);
    std::string padded;  // every move, every clear, the screen's own switch
    for (const char* cap : {"cup=\\E[%i%p1%d;%p2%dH",
                            "cuf=\\E[%p1%dC",
                            "cub=\\E[%p1%dD",
                            "cud=\\E[%p1%dB",
                            "cuu=\\E[%p1%dA",
                            "cuf1=\\E[C",
                            "cub1=^H",
                            "cud1=^J",
                            "cuu1=\\E[A",
                            "cr=^M",
                            "home=\\E[H",
                            "hpa=\\E[%i%p1%dG",
                            "vpa=\\E[%i%p1%dd",
                            "ind=^J",
                            "nel=\\EE",
                            "clear=\\E[H\\E[2J",
                            "ed=\\E[J",
                            "el=\\E[K",
                            "sgr0=\\E(B\\E[m",
                            "smcup=\\E[?1049h",
                            "rmcup=\\E[?1049l",
                            "csr=\\E[%i%p1%d;%p2%dr"})
      padded += std::string(cap) + "$<WAIT/>, ";
    auto with_wait = [&](const std::string& ms) {
      std::string s = padded;
      for (std::size_t at; (at = s.find("WAIT")) != std::string::npos;) s.replace(at, 4, ms);
      return s;
    };
    std::ofstream(d + "/hostile.src") << "chato-colours|colours past any terminal,\n"
                                         "\tcolors#0x7fffffff, RGB, use=xterm-256color,\n"
                                         "chato-pairs|pairs past any terminal,\n"
                                         "\tpairs#0x7fffffff, use=xterm-256color,\n"
                                         "chato-padded|a second after every string,\n\t"
                                      << with_wait("1000")
                                      << "use=xterm-256color,\n"
                                         "chato-waits|twenty seconds after every string,\n\t"
                                      << with_wait("20000") << "use=xterm-256color,\n";
    if (std::system(("tic -x -o '" + d + "' '" + d + "/hostile.src' 2>/dev/null").c_str()) != 0)
      return std::string();
    return d;
  }();
  return dir;
}

// Runs the program on a terminal of that type.
std::unique_ptr<PtySession> OnTerminal(const std::string& term) {
  return std::make_unique<PtySession>([term] {
    setenv("TERMINFO", HostileTerminfo().c_str(), 1);
    setenv("TERM", term.c_str(), 1);
#ifndef __SANITIZE_ADDRESS__
    // Taken at its word an entry may want tens of gigabytes: a failure
    // here should not take the machine's memory with it.
    const rlimit most{std::uint64_t{2} << 30, std::uint64_t{2} << 30};
    setrlimit(RLIMIT_AS, &most);
#endif
    execl(kChato.c_str(), kChato.c_str(), "--mute", nullptr);
    return 127;
  });
}

// More colours or pairs than any terminal has: ncurses would set up each of
// them before drawing anything, deaf to signals meanwhile. Padding after
// every string: ncurses would sleep as long after each cursor move. The
// program draws without colours, and without the waits.
TEST(HostileTerminfo, TheGreetingComesWithoutWhatNoTerminalNeeds) {
  ASSERT_FALSE(HostileTerminfo().empty());
  const std::pair<const char*, const char*> cases[] = {
      {"chato-colours", "chato: as cores de TERM='chato-colours' ignoradas"},
      {"chato-pairs", "chato: as cores de TERM='chato-pairs' ignoradas"},
      {"chato-padded", nullptr},
  };
  for (const auto& [term, says] : cases) {
    SCOPED_TRACE(term);
    const std::unique_ptr<PtySession> s = OnTerminal(term);
    ASSERT_TRUE(s->WaitForText("Me diga qual e o seu nome, meu filho ->", 10s)) << s->ScreenText();
    EndWithABreak(*s);
    EXPECT_EQ(s->Output().find("$<"), std::string::npos) << "padding shown as text";
    if (!says) continue;
    const std::size_t said = s->Output().find(says);
    ASSERT_NE(said, std::string::npos) << s->ScreenText();
    EXPECT_GT(said, s->Output().rfind("\x1b[?1049l"));
  }
}

// Waits longer than a slow terminal's clear screen, which ncurses would make
// even as it takes the terminal: refused, as one that cannot place the
// cursor is.
TEST(HostileTerminfo, AnEntryAskingSecondsOfPaddingIsRefused) {
  ASSERT_FALSE(HostileTerminfo().empty());
  const std::unique_ptr<PtySession> s = OnTerminal("chato-waits");
  EXPECT_EQ(s->Wait(5s), 2) << s->ScreenText();
  EXPECT_TRUE(s->Contains("chato: o terminal (TERM) pede esperas de 20000 ms (padding)")) << s->ScreenText();
  EXPECT_FALSE(s->AltScreen());
}

// The escape never reaches the terminal that shows the line.
TEST(SettingRange, TheValueIsShownAsPlainText) {
  PtySession s({kChato, "--mute"}, 25, 80, {"LC_ALL=\x1b]0;owned\x07"});
  ASSERT_TRUE(s.WaitForText("Me diga qual e o seu nome, meu filho ->", 10s)) << s.ScreenText();
  EndWithABreak(s);
  const std::string& out = s.Output();
  EXPECT_NE(out.find("chato: LC_ALL='\\x1B]0;owned\\x07' ignorado"), std::string::npos) << s.ScreenText();
  EXPECT_EQ(out.find("\x1b]0;owned"), std::string::npos);
}

}  // namespace
}  // namespace chato::testing
