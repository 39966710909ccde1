// Odd and hostile settings from outside: the command line, the terminal
// type, the window size, the colours the terminal offers.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../locales.h"
#include "console/screen.h"
#include "e2e_helpers.h"
#include "platform/host/host_services.h"
#include "platform/sdl/sound_card.h"
#include "platform/terminal/real_platform.h"
#include "platform/terminal/terminal.h"

namespace chato::testing {
namespace {

struct CommandLineCase {
  const char* name;
  std::string command;  // shell text; "chato" stands for the program
  int code;
  const char* says;      // in its output, standard error included
  const char* not_says;  // and what it must not say
};

void PrintTo(const CommandLineCase& c, std::ostream* os) { *os << c.name; }

class CommandLine : public ::testing::TestWithParam<CommandLineCase> {};

// Runs chato without a terminal, the case's text after its path: its output
// and error together, and its exit code.
std::pair<std::string, int> RunWithoutTerminal(const std::string& command) {
  std::string shell = command;
  shell.replace(shell.find("chato"), 5, kChatoShell);
  FILE* p = popen(("(" + shell + " </dev/null) 2>&1; echo \"rc=$?\"").c_str(), "r");
  std::string out;
  char buffer[512];
  while (p && std::fgets(buffer, sizeof buffer, p)) out += buffer;
  if (p) pclose(p);
  const std::size_t rc = out.rfind("rc=");
  if (rc == std::string::npos) return {out, -1};
  return {out.substr(0, rc), std::atoi(out.c_str() + rc + 3)};
}

TEST_P(CommandLine, SaysWhatIsWrongAndEndsWithTheRightCode) {
  const CommandLineCase& c = GetParam();
  const auto [out, code] = RunWithoutTerminal(c.command);
  EXPECT_EQ(code, c.code) << out;
  EXPECT_NE(out.find(c.says), std::string::npos) << out;
  if (c.not_says) {
    EXPECT_EQ(out.find(c.not_says), std::string::npos) << out;
  }
}

constexpr const char* kNoTerminal = "precisa de um terminal";

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLine,
    ::testing::Values(
        CommandLineCase{"HelpToAFullDisk", "chato --help >/dev/full", 1, "erro de escrita", nullptr},
        CommandLineCase{"HelpToAClosedOutput", "chato --help >&-", 1, "erro de escrita", nullptr},
        CommandLineCase{"VersionToAFullDisk", "chato --version >/dev/full", 1, "erro de escrita", nullptr},
        CommandLineCase{"HelpNamesTheEnvironment", "chato --help", 0, "COMSPEC", nullptr},
        CommandLineCase{"HelpNamesTheSoundBuffer", "chato --help", 0, "CHATO_AUDIO_BUFFER", nullptr},
        CommandLineCase{"HelpNamesSignalCodes", "chato --help", 0, "128+n", nullptr},
        CommandLineCase{"HelpNamesThePalette", "chato --help", 0, "--palette=pc|terminal", nullptr},
        CommandLineCase{"VersionNamesTheLicence", "chato --version", 0, "Licenca MIT", nullptr},
        CommandLineCase{"ShortHelp", "chato -h", 0, "Uso: chato", "desconhecida"},
        CommandLineCase{"HelpNamesTheLeastTerminal", "chato --help", 0, "80 colunas e 24 linhas", nullptr},
        CommandLineCase{"HelpNamesTheSoundServer", "chato --help", 0, "PULSE_LATENCY_MSEC", nullptr},
        CommandLineCase{"HelpNamesDirectColour", "chato --help", 0, "COLORTERM", nullptr},
        CommandLineCase{"HelpNamesTheStopKey", "chato --help", 0, "Ctrl+Z", nullptr},
        CommandLineCase{"HelpNamesTheLineEditor", "chato --help", 0, "Ctrl+D e Ctrl+F", nullptr},
        CommandLineCase{"BlinkWithoutAValue", "chato --blink", 2,
                        "a opcao '--blink' precisa de um valor: --blink=soft|native|off", "desconhecida"},
        CommandLineCase{"BlinkWithAWrongValue", "chato --blink=fast", 2,
                        "valor invalido para '--blink': 'fast' (vale soft, native ou off)", "desconhecida"},
        CommandLineCase{"BlinkWithAnEmptyValue", "chato --blink=", 2, "valor invalido para '--blink': ''",
                        "desconhecida"},
        CommandLineCase{"PaletteWithoutAValue", "chato --palette", 2,
                        "a opcao '--palette' precisa de um valor: --palette=pc|terminal", nullptr},
        CommandLineCase{"PaletteWithAWrongValue", "chato --palette=vga", 2,
                        "valor invalido para '--palette': 'vga'", nullptr},
        CommandLineCase{"HelpNamesTheSubtitles", "chato --help", 0, "--subtitles=en", nullptr},
        CommandLineCase{"SubtitlesWithoutAValue", "chato --subtitles", 2,
                        "a opcao '--subtitles' precisa de um valor: --subtitles=en", nullptr},
        CommandLineCase{"SubtitlesInALanguageNotBuiltIn", "chato --subtitles=xx", 2,
                        "valor invalido para '--subtitles': 'xx' (vale en)", nullptr},
        CommandLineCase{"AFlagWithAValue", "chato --mute=yes", 2, "a opcao '--mute' nao aceita valor",
                        nullptr},
        CommandLineCase{"ASpeedNoPlayerHas", "chato --speed=3", 2,
                        "valor invalido para '--speed': '3' (vale 1, 2 ou 4)", nullptr},
        CommandLineCase{"AnIdleLimitOfNothing", "chato --idle-limit=0", 2,
                        "precisa de um numero de segundos de 1 a 3600", nullptr},
        CommandLineCase{"AnIdleLimitNotANumber", "chato --idle-limit=2s", 2,
                        "precisa de um numero de segundos de 1 a 3600", nullptr},
        CommandLineCase{"HelpNamesThePlayer", "chato --help", 0, "--idle-limit=SEGUNDOS", nullptr},
        CommandLineCase{"AnUnknownOption", "chato --bogus", 2, "opcao desconhecida: --bogus", nullptr},
        CommandLineCase{"AWordLikeAnOption", "chato -x", 2, "opcao desconhecida: -x", nullptr},
        // Nothing typed on the command line reaches the terminal as a control.
        CommandLineCase{"AnOptionWithAnEscape", "chato \"$(printf -- '--x\\033]0;owned\\007')\"", 2,
                        "opcao desconhecida: --x\\x1B]0;owned\\x07", "\033"},
        CommandLineCase{"AValueWithAnEscape", "chato \"$(printf -- '--blink=\\033[2J')\"", 2,
                        "'--blink': '\\x1B[2J'", "\033"},
        CommandLineCase{"AfterTheDoubleDashAWord", "chato -- -x", 2, kNoTerminal, "desconhecida"},
        CommandLineCase{"AfterTheDoubleDashEvenTheDoubleDash", "chato -- --", 2, kNoTerminal, "desconhecida"},
        CommandLineCase{"AValidValue", "chato --blink=off --palette=terminal NODISK", 2, kNoTerminal,
                        nullptr},
        CommandLineCase{"AValidPlayer", "chato --speed=2 --idle-limit=3", 2, kNoTerminal, nullptr}),
    [](const auto& each) { return std::string(each.param.name); });

// Terminals the program cannot draw on are refused before anything is
// drawn, and left as they were.
TEST(TerminalType, OneThatCannotPlaceTheCursorIsRefused) {
  const std::pair<const char*, const char*> cases[] = {
      {"TERM=dumb", "o terminal (TERM) nao sabe posicionar o cursor"},
      {"TERM=no-such-terminal", "o terminal (TERM) nao e conhecido"},
  };
  for (const auto& [term, says] : cases) {
    SCOPED_TRACE(term);
    Wrapped w("--mute", {term});
    EXPECT_EQ(w.session->Wait(std::chrono::seconds(5)), 0) << w.session->ScreenText();
    EXPECT_EQ(ReadFile(w.dir + "/code"), "2\n");
    EXPECT_TRUE(w.session->Contains(says)) << w.session->ScreenText();
    EXPECT_FALSE(ReadFile(w.dir + "/after").empty());
    EXPECT_EQ(ReadFile(w.dir + "/before"), ReadFile(w.dir + "/after"));
  }
}

// ---- What the system withholds ----

// No thread to be had (the user's process limit reached): the program runs
// silent, as with --mute. Root is not held to the limit, so the run is
// another user's.
TEST(Limits, WithoutAThreadItRunsSilent) {
  // The other user may not reach the build (a clone in root's own 0700
  // home, say): it runs a copy from a folder everyone can enter.
  std::string program = kChato;
  char tmpl[] = "/tmp/chato-nobody-XXXXXX";
  const std::string dir = getuid() == 0 ? mkdtemp(tmpl) : "";
  if (!dir.empty()) {
    program = dir + "/chato";
    const std::string copy = "cp " + kChatoShell + " " + ShellQuote(program);
    if (chmod(dir.c_str(), 0755) != 0 || system(copy.c_str()) != 0 || chmod(program.c_str(), 0755) != 0)
      GTEST_SKIP() << "no copy of the program for another user in " << dir;
  }
  PtySession s([&program] {
    if (getuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) return 3;
    const rlimit one{1, 1};
    if (setrlimit(RLIMIT_NPROC, &one) != 0) return 4;
    putenv(strdup(SanitizerOptions("detect_leaks=0").c_str()));  // its leak check needs a thread
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    std::printf("could not start %s: %s\n", program.c_str(), std::strerror(errno));
    return 5;
  });
  ASSERT_TRUE(s.WaitForText("Me diga qual e o seu nome, meu filho ->", std::chrono::seconds(5)))
      << s.ScreenText();
  s.Send("Zeca\x03");
  EXPECT_EQ(s.Wait(), 255) << s.ScreenText();
  EXPECT_FALSE(s.AltScreen());
  if (!dir.empty()) (void)!system(("rm -rf " + ShellQuote(dir)).c_str());
}

// Too few descriptors to run: said as such, never blamed on the terminal.
TEST(Limits, TooFewDescriptorsAreNamed) {
  for (const int limit : {4, 5, 6}) {
    SCOPED_TRACE("ulimit -n " + std::to_string(limit));
    PtySession s([limit] {
      // Nothing of the test's own held open to crowd the limit.
      for (int fd = STDERR_FILENO + 1; fd < 1024; ++fd) close(fd);
      const rlimit few{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
      if (setrlimit(RLIMIT_NOFILE, &few) != 0) return 3;
      putenv(strdup(SanitizerOptions("detect_leaks=0").c_str()));  // its leak check needs descriptors
      execl(kChato.c_str(), kChato.c_str(), static_cast<char*>(nullptr));
      return 4;
    });
    const int code = s.Wait(std::chrono::seconds(5));
    EXPECT_EQ(code, 2) << s.ScreenText();
    EXPECT_TRUE(s.Contains("descritores")) << s.ScreenText();
    EXPECT_FALSE(s.Contains("TERM")) << s.ScreenText();
  }
}

// Keys from one terminal, the screen on another: the keys come raw (each
// at once, no echo), and each terminal is left in its own modes.
TEST(TwoTerminals, KeysFromOneAndTheScreenOnTheOther) {
  int keys = -1;
  int keys_slave = -1;
  ASSERT_EQ(openpty(&keys, &keys_slave, nullptr, nullptr, nullptr), 0);
  const std::string keys_tty = ttyname(keys_slave);
  const TempDir folder("e2e");
  const std::string& dir = folder.path;
  auto record = [&](const std::string& when) {
    return "stty -g > " + dir + "/" + when + "-screen; stty -g < " + keys_tty + " > " + dir + "/" + when +
           "-keys";
  };
  const std::string script = record("before") + "; " + kChatoShell + " --mute < " + keys_tty +
                             "; echo $? > " + dir + "/code; " + record("after");
  {
    PtySession s({"/bin/sh", "-c", script});
    ASSERT_TRUE(s.WaitForText("Me diga qual e o seu nome, meu filho ->")) << s.ScreenText();
    ASSERT_EQ(write(keys, "Zeca", 4), 4);
    EXPECT_TRUE(s.WaitForText("->Zeca", std::chrono::seconds(5))) << "the keys wait for Enter";
    ASSERT_EQ(write(keys, "\x03", 1), 1);
    EXPECT_EQ(s.Wait(), 0);
  }
  EXPECT_EQ(ReadFile(dir + "/code"), "255\n");
  EXPECT_FALSE(ReadFile(dir + "/after-keys").empty());
  EXPECT_EQ(ReadFile(dir + "/before-keys"), ReadFile(dir + "/after-keys"));
  EXPECT_EQ(ReadFile(dir + "/before-screen"), ReadFile(dir + "/after-screen"));
  fcntl(keys, F_SETFL, O_NONBLOCK);
  char echoed[64];
  EXPECT_LE(read(keys, echoed, sizeof echoed), 0) << "the keys were echoed";
  close(keys);
  close(keys_slave);
}

// A mouse left reporting by another program, and an answer to someone
// else's query, arrive among the keys: the name is what was typed.
TEST(TerminalReports, AreNotTypedIntoTheName) {
  PtySession s({kChato, "--mute"});
  ASSERT_TRUE(s.WaitForText("Me diga qual e o seu nome, meu filho ->")) << s.ScreenText();
  s.Send("Ze\x1b[M !!\x1b[M#!!");
  s.Send("\x1b[24;80R");
  s.Send("ca\r");
  AnswerUntilTheMenu(s);
  EXPECT_TRUE(s.Contains("E ai, Zeca, vamos bater um papo")) << s.ScreenText();
}

// A terminal in an older character set gets the screen in it: the PC's
// glyphs it can carry as they are, the rest as their nearest ASCII.
TEST(Locale, TheScreenIsWrittenInTheLocalesCharacterSet) {
  struct Case {
    const char* locale;
    std::uint8_t code;
    const char* shown;
  };
  const Case cases[] = {
      {"pt_BR.ISO-8859-1", 0x82, "\xe9"},  // e acute
      {"pt_BR.ISO-8859-1", 0xA2, "\xf3"},  // o acute, as in the listing's header
      {"pt_BR.ISO-8859-1", 0xDB, "#"},     // the banner's full block
      {"pt_BR.ISO-8859-1", 0xC4, "-"},     // box drawing
      {"pt_BR.ISO-8859-1", 0xB3, "|"},    {"pt_BR.ISO-8859-1", 0x01, "o"},  // the smiley
      {"pt_BR.ISO-8859-2", 0x82, "\xe9"},                                   // Latin-2 has e acute too
      {"pt_BR.ISO-8859-2", 0x8A, "e"},                                      // but not e grave
      {"C", 0xDB, "\xe2\x96\x88"},  // no locale at all: UTF-8, as terminals speak today
      {"POSIX", 0x82, "\xc3\xa9"},        {"C.UTF-8", 0xDB, "\xe2\x96\x88"},  // UTF-8: every glyph as it is
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " code " + std::to_string(c.code));
    const bool builtin = std::string(c.locale) == "C" || std::string(c.locale) == "POSIX" ||
                         std::string(c.locale) == "C.UTF-8";
    const std::string dir = builtin ? "" : MadeLocaleDirectory(c.locale);
    ASSERT_TRUE(builtin || !dir.empty()) << "localedef could not make " << c.locale;
    const PtyRun run = RunOnPty([&] {
      if (!builtin) setenv("LOCPATH", dir.c_str(), 1);
      setenv("LANG", c.locale, 1);
      Screen screen;
      screen.Clear();
      for (std::uint8_t ch : {std::uint8_t('<'), c.code, std::uint8_t('>')}) screen.Put(ch);
      return ShowOnce(screen);
    });
    ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
    EXPECT_NE(run.output.find(std::string("<") + c.shown + ">"), std::string::npos)
        << ::testing::PrintToString(run.output.substr(0, 400));
  }
}

// Typed in Latin-1, the name arrives whole and comes back in Latin-1.
TEST(Locale, ALatin1TerminalTypesAndReadsItsLetters) {
  const std::string dir = MadeLocaleDirectory("pt_BR.ISO-8859-1");
  ASSERT_FALSE(dir.empty()) << "localedef could not make pt_BR.ISO-8859-1";
  PtySession s({kChato, "--mute"}, 25, 80, {"LANG=pt_BR.ISO-8859-1", "LOCPATH=" + dir});
  ASSERT_TRUE(s.WaitForText("Me diga qual e o seu nome, meu filho ->")) << s.ScreenText();
  s.Send("Jos\xe9\r");
  AnswerUntilTheMenu(s);
  EXPECT_NE(s.Output().find("E ai, Jos\xe9, vamos bater um papo"), std::string::npos) << s.ScreenText();
  EXPECT_EQ(s.Output().find('\xc3'), std::string::npos) << "UTF-8 written to a Latin-1 terminal";
}

// In a multibyte charset whose later bytes may be ASCII ones, each
// character typed arrives whole.
TEST(Locale, AMultibyteTerminalTypesItsCharactersWhole) {
  struct Case {
    const char* locale;
    std::string typed;
    std::string shown;  // as the screen writes it, in the same charset
  };
  const Case cases[] = {
      {"zh_CN.GB18030", "a\x81\x30\x8a\x34\x81\x30\x8a\x30o",
       "a\x81\x30\x8a\x34\x81\x30\x8a\x30o"},  // a c-cedilla a-tilde o
      {"zh_TW.BIG5",
       "Ze\xb3\x5c"
       "ca",
       "Zeca"},  // U+8A31, no letter the code page has: no key, and its ASCII second byte none either
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    const std::string dir = MadeLocaleDirectory(c.locale);
    ASSERT_FALSE(dir.empty()) << "localedef could not make " << c.locale;
    PtySession s({kChato, "--mute"}, 25, 80, {std::string("LANG=") + c.locale, "LOCPATH=" + dir});
    ASSERT_TRUE(s.WaitForText("Me diga qual e o seu nome, meu filho ->")) << s.ScreenText();
    s.Send(c.typed + "\r");
    AnswerUntilTheMenu(s);
    EXPECT_NE(s.Output().find("E ai, " + c.shown + ", vamos bater um papo"), std::string::npos)
        << ::testing::PrintToString(s.Output().substr(s.Output().find("E ai")).substr(0, 80));
  }
}

// The command interpreter gets standard input, output and error, and
// nothing else of the program's: not the sound card's recording (SDL's disk
// driver), not the terminal's descriptors, not the signal pipe.
TEST(CommandInterpreter, InheritsNoOtherDescriptor) {
  const TempDir folder("fds");
  const std::string& dir = folder.path;
  const std::string script = dir + "/command.com";
  std::ofstream(script) << "#!/bin/sh\nexec ls /proc/self/fd\n";  // ls's own directory is the fourth
  chmod(script.c_str(), 0700);
  const std::string listed = dir + "/listed";
  const PtyRun run = RunOnPty([&] {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", (dir + "/audio.raw").c_str(), 1);
    RealPlatform::InstallSignalHandlers();
    SpeakerProbe probe;
    std::unique_ptr<Speaker> speaker = OpenSoundCard(&probe);
    if (!speaker) return 3;
    for (int i = 0; i < 500 && probe.openings == 0; ++i) usleep(10000);
    Terminal terminal(BlinkMode::kSoft);
    std::string error;
    if (!terminal.Open(error)) return 4;
    std::string out;
    {
      RealPlatform platform(terminal, *speaker, {});
      out = platform.RunProgram(script, "/C VOL");
    }
    terminal.Close();
    speaker->Stop();
    std::ofstream(listed) << out;
    return probe.openings > 0 ? 0 : 5;
  });
  ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
  EXPECT_EQ(ReadFile(listed), "0\r\n1\r\n2\r\n3\r\n");
}

// Every word on the window, in order, whatever rows they were wrapped on.
std::string Words(const PtySession& s) {
  std::istringstream in(s.ScreenText());
  std::string word;
  std::string words;
  while (in >> word) words += (words.empty() ? "" : " ") + word;
  return words;
}

TEST(TooSmallWindow, TheWholeMessageFitsAndNamesWhatIsNeeded) {
  const std::pair<int, int> sizes[] = {{5, 20}, {12, 40}, {23, 80}, {25, 79}, {30, 30}, {6, 100}};
  for (const auto& [rows, columns] : sizes) {
    const std::string now = std::to_string(columns) + "x" + std::to_string(rows);
    SCOPED_TRACE(now);
    PtySession s({kChato, "--mute"}, rows, columns);
    const std::string want = "Aumente a janela para pelo menos 80x24 (agora " + now + ").";
    EXPECT_TRUE(s.WaitFor([&] { return Words(s) == want; }, std::chrono::seconds(5))) << s.ScreenText();
  }
}

// A process's memory at its peak so far, in bytes.
long PeakMemoryOf(pid_t pid) {
  const std::string status = ReadFile("/proc/" + std::to_string(pid) + "/status");
  const std::size_t at = status.find("VmHWM:");
  return at == std::string::npos ? -1 : std::atol(status.c_str() + at + 6) * 1024;
}

// Any process on the terminal may claim a huge window, at start or later:
// the program draws its 80x25 in the corner, allocating no more for the
// rest, and gives the terminal back as it was.
TEST(HugeWindow, ClaimedAtStartOrLaterCostsNothing) {
  const TempDir folder("e2e");
  const std::string& dir = folder.path;
  const std::string script = "stty rows 65535 cols 65535; " + RecordTerminal(dir + "/before") + "; " +
                             kChatoShell + " --mute; echo $? > " + dir + "/code; " +
                             RecordTerminal(dir + "/after");
  {
    PtySession s({"/bin/sh", "-c", script});
    ASSERT_TRUE(s.WaitForText("Me diga qual e o seu nome, meu filho ->", std::chrono::seconds(10)))
        << s.ScreenText();
    const pid_t chato = ChildOf(s.Pid());
    ASSERT_GT(chato, 0);
    s.ClaimSize(3000, 5000);
    s.Send("Zeca\r");
    AnswerUntilTheMenu(s);  // drawn in the corner the terminal has
    if (HasFatalFailure()) return;
    EXPECT_LT(PeakMemoryOf(chato), 256L << 20);
    s.Send("\x03");
    EXPECT_EQ(s.Wait(), 0);
  }
  EXPECT_EQ(ReadFile(dir + "/code"), "255\n");
  EXPECT_FALSE(ReadFile(dir + "/after").empty());
  EXPECT_EQ(ReadFile(dir + "/before"), ReadFile(dir + "/after"));
}

// Colours as the terminal shows them, in RGB.
struct PaletteCase {
  const char* name;
  std::vector<std::string> options;
  std::vector<std::string> environment;
  // Exact PC colours expected (within `tolerance` of each channel: the
  // 256-colour table's nearest to 0x55 is 0x5F), or the terminal's own
  // palette entries.
  bool exact;
  int tolerance;
};

void PrintTo(const PaletteCase& c, std::ostream* os) { *os << c.name; }

class PaletteTest : public ::testing::TestWithParam<PaletteCase> {};

bool Near(std::uint32_t got, std::uint32_t want, int tolerance) {
  constexpr int kShifts[] = {16, 8, 0};
  return std::all_of(std::begin(kShifts), std::end(kShifts), [&](int shift) {
    const int d = static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF);
    return d <= tolerance && d >= -tolerance;
  });
}

std::string Hex(std::uint32_t rgb) {
  char s[8];
  std::snprintf(s, sizeof s, "#%06X", rgb);
  return s;
}

// A terminfo entry like xterm-256color that sends direct colour, compiled
// into a directory of its own.
std::string DirectColourTerminfo() {
  static const std::string dir = [] {
    char tmpl[] = "/tmp/chato-terminfo-XXXXXX";
    std::string d = mkdtemp(tmpl);
    std::ofstream(d + "/direct.src")
        << "chato-direct|xterm-256color sending direct colour,\n"
           "\tcolors#0x1000000, pairs#0x10000, RGB,\n"
           "\tsetaf=\\E[%?%p1%{8}%<%t3%p1%d%e38;2;%p1%{65536}%/%d;%p1%{256}%/%{255}%&%d;%p1%{255}%&%d%;m,\n"
           "\tsetab=\\E[%?%p1%{8}%<%t4%p1%d%e48;2;%p1%{65536}%/%d;%p1%{256}%/%{255}%&%d;%p1%{255}%&%d%;m,\n"
           "\tuse=xterm-256color,\n";
    if (std::system(("tic -x -o '" + d + "' '" + d + "/direct.src' 2>/dev/null").c_str()) != 0)
      return std::string();
    return d;
  }();
  return dir;
}

TEST_P(PaletteTest, YellowOnBlueAndTheMenu) {
  const PaletteCase& c = GetParam();
  std::vector<std::string> argv{kChato, "--mute"};
  argv.insert(argv.end(), c.options.begin(), c.options.end());
  std::vector<std::string> environment = c.environment;
  for (std::string& kv : environment)
    if (kv == "TERMINFO=direct") {
      ASSERT_FALSE(DirectColourTerminfo().empty()) << "tic could not compile the test's terminfo entry";
      kv = "TERMINFO=" + DirectColourTerminfo();
    }
  PtySession s(argv, 25, 80, environment);
  ASSERT_TRUE(s.WaitForText("Hoje nao estou afim de trabalhar.")) << s.ScreenText();
  ToTheMenu(s);
  int sexo_row = -1;
  for (int r = 0; r < 25; ++r)
    if (s.RowText(r) == "5 - Sexo") sexo_row = r;
  ASSERT_GE(sexo_row, 0) << s.ScreenText();
  // PC colour: the cell that shows it, the exact colour, the terminal's entry.
  struct Expected {
    TermCell cell;
    bool foreground;
    std::uint32_t pc;
    int ansi;
  };
  const Expected expected[] = {
      {s.CellAt(0, 0), true, 0xFFFF55, 11},        // yellow text
      {s.CellAt(0, 0), false, 0x0000AA, 4},        // on blue
      {s.CellAt(24, 79), false, 0x0000AA, 4},      // the whole screen
      {s.CellAt(sexo_row, 4), true, 0xFF5555, 9},  // light red
  };
  for (const Expected& e : expected) {
    const std::uint32_t rgb = e.foreground ? e.cell.fg_rgb : e.cell.bg_rgb;
    SCOPED_TRACE(Hex(e.pc) + (e.foreground ? " text" : " background") + ", shown as " + Hex(rgb));
    if (c.exact) {
      EXPECT_TRUE(Near(rgb, e.pc, c.tolerance));
      EXPECT_FALSE(e.foreground ? e.cell.bold : false);
    } else {
      EXPECT_EQ(e.foreground ? e.cell.fg : e.cell.bg, e.ansi);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Palettes, PaletteTest,
    ::testing::Values(
        PaletteCase{"PcByDefaultThrough256Colours", {}, {}, true, 10},
        PaletteCase{"PcAskedFor", {"--palette=pc"}, {"COLORTERM=truecolor"}, true, 10},
        PaletteCase{"TheTerminalsOwn", {"--palette=terminal"}, {}, false, 0},
        PaletteCase{
            "PcInDirectColour", {}, {"TERMINFO=direct", "TERM=chato-direct", "COLORTERM=truecolor"}, true, 0},
        PaletteCase{"PcInDirectColour24bit",
                    {},
                    {"TERMINFO=direct", "TERM=chato-direct", "COLORTERM=24bit"},
                    true,
                    0}),
    [](const auto& each) { return std::string(each.param.name); });

// A direct-colour entry without the terminal's word for it, or with the
// terminal's palette asked for, keeps to the eight colours every terminal
// has: the entry's higher numbers are RGB values, not palette entries.
TEST(Colours, DirectColourUnclaimedKeepsToEightColours) {
  ASSERT_FALSE(DirectColourTerminfo().empty());
  const std::vector<std::vector<std::string>> cases = {
      {"TERMINFO=" + DirectColourTerminfo(), "TERM=chato-direct"},
      {"TERMINFO=" + DirectColourTerminfo(), "TERM=chato-direct", "COLORTERM=truecolor",
       "--palette=terminal"},
  };
  for (const auto& settings : cases) {
    std::vector<std::string> argv{kChato, "--mute"};
    std::vector<std::string> environment;
    for (const std::string& s : settings) (s.rfind("--", 0) == 0 ? argv : environment).push_back(s);
    SCOPED_TRACE(settings.size());
    PtySession s(argv, 25, 80, environment);
    ASSERT_TRUE(s.WaitForText("Hoje nao estou afim de trabalhar.")) << s.ScreenText();
    const TermCell h = s.CellAt(0, 0);
    EXPECT_EQ(h.fg, 3);  // yellow is bold brown
    EXPECT_TRUE(h.bold);
    EXPECT_EQ(h.bg, 4);
  }
}

}  // namespace
}  // namespace chato::testing
