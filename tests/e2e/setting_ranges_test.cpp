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
  s.Send("\x03");
  EXPECT_EQ(s.Wait(), 255);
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
    ::testing::Values(
        RangeCase{"LatencyOneMinute", "PULSE_LATENCY_MSEC", "60000", true},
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

// A terminfo entry claiming more colours or pairs than any terminal has:
// ncurses would set up each of them before drawing anything, deaf to
// signals meanwhile. The program draws without colours, and says why.
TEST(SettingRange, ATerminfoEntryClaimingBillionsOfColoursDrawsWithout) {
  char tmpl[] = "/tmp/chato-terminfo-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  std::ofstream(dir + "/huge.src") << "chato-colours|colours past any terminal,\n"
                                      "\tcolors#0x7fffffff, RGB, use=xterm-256color,\n"
                                      "chato-pairs|pairs past any terminal,\n"
                                      "\tpairs#0x7fffffff, use=xterm-256color,\n";
  ASSERT_EQ(std::system(("tic -x -o '" + dir + "' '" + dir + "/huge.src' 2>/dev/null").c_str()), 0);
  for (const char* term : {"chato-colours", "chato-pairs"}) {
    SCOPED_TRACE(term);
    PtySession s([&] {
      setenv("TERMINFO", dir.c_str(), 1);
      setenv("TERM", term, 1);
#ifndef __SANITIZE_ADDRESS__
      // Taken at its word the entry wants tens of gigabytes: a failure
      // here should not take the machine's memory with it.
      const rlimit most{std::uint64_t{2} << 30, std::uint64_t{2} << 30};
      setrlimit(RLIMIT_AS, &most);
#endif
      execl(kChato.c_str(), kChato.c_str(), "--mute", nullptr);
      return 127;
    });
    ASSERT_TRUE(s.WaitForText("Me diga qual e o seu nome, meu filho ->", 10s)) << s.ScreenText();
    s.Send("\x03");
    EXPECT_EQ(s.Wait(), 255);
    const std::string& out = s.Output();
    const std::size_t said = out.find(std::string("chato: as cores de TERM='") + term + "' ignoradas");
    ASSERT_NE(said, std::string::npos) << s.ScreenText();
    EXPECT_GT(said, out.rfind("\x1b[?1049l"));
  }
  (void)!std::system(("rm -rf '" + dir + "'").c_str());
}

// The escape never reaches the terminal that shows the line.
TEST(SettingRange, TheValueIsShownAsPlainText) {
  PtySession s({kChato, "--mute"}, 25, 80, {"LC_ALL=\x1b]0;owned\x07"});
  ASSERT_TRUE(s.WaitForText("Me diga qual e o seu nome, meu filho ->", 10s)) << s.ScreenText();
  s.Send("\x03");
  EXPECT_EQ(s.Wait(), 255);
  const std::string& out = s.Output();
  EXPECT_NE(out.find("chato: LC_ALL='\\x1B]0;owned\\x07' ignorado"), std::string::npos) << s.ScreenText();
  EXPECT_EQ(out.find("\x1b]0;owned"), std::string::npos);
}

}  // namespace
}  // namespace chato::testing
