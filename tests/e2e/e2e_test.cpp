// chato in a real pseudo-terminal: what the user's terminal shows and how
// it is left afterwards.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "e2e_helpers.h"

namespace chato::testing {
namespace {

// With the terminal palette, colours reach the session as ANSI indexes, so the cells are compared
// by number. The PC and ANSI orders swap the red and blue bits: yellow on blue is 14 on 1 for the
// PC, and becomes 8 + 3 = 11 on 4 here.
TEST(EndToEnd, OpeningInYellowOnBlueAndTheMenu) {
  PtySession s({kChato, "--mute", "--palette=terminal"});
  ASSERT_TRUE(s.WaitForText("Hoje nao estou afim de trabalhar.")) << s.ScreenText();
  const TermCell h = s.CellAt(0, 0);
  EXPECT_EQ(h.ch, U'H');
  EXPECT_EQ(h.fg, 11);  // PC yellow is bright ANSI yellow
  EXPECT_EQ(h.bg, 4);   // PC blue is ANSI blue
  EXPECT_EQ(s.CellAt(24, 79).bg, 4);
  ToTheMenu(s, "Jos\xc3\xa9");  // typed as UTF-8
  // Stays -1 when no row matches, and the assertion then stops the test before CellAt is given a
  // negative row.
  int sexo_row = -1;
  for (int r = 0; r < 25; ++r)
    if (s.RowText(r) == "5 - Sexo") sexo_row = r;
  ASSERT_GE(sexo_row, 0) << s.ScreenText();
  // Column 4 is the S of "5 - Sexo" and column 0 its digit, so one row shows both the highlight
  // and the normal colour.
  EXPECT_EQ(s.CellAt(sexo_row, 4).fg, 9);  // PC light red is bright ANSI red
  EXPECT_EQ(s.CellAt(sexo_row, 0).fg, 11);
  EXPECT_TRUE(s.Contains("E ai, Jos\xc3\xa9, vamos bater um papo")) << s.ScreenText();
}

// With eight colours there is no index 11: bright yellow is sent as its base colour, 11 - 8 = 3,
// and bold carries the brightness.
TEST(EndToEnd, EightColourTerminalsShowBrightColoursAsBold) {
  for (const char* term : {"TERM=xterm", "TERM=screen", "TERM=linux"}) {
    SCOPED_TRACE(term);
    PtySession s({kChato, "--mute"}, 25, 80, {term});
    ASSERT_TRUE(s.WaitForText("Hoje nao estou afim de trabalhar.")) << s.ScreenText();
    const TermCell h = s.CellAt(0, 0);
    EXPECT_EQ(h.fg, 3);  // yellow is bold brown
    EXPECT_TRUE(h.bold);
    EXPECT_EQ(h.bg, 4);
    EXPECT_EQ(s.CellAt(24, 79).bg, 4);
  }
}

TEST(EndToEnd, ArrowsComeAsTwoCodes) {
  // In the line editor an arrow's second code is typed like a letter: up is H.
  PtySession s({kChato, "--mute"});
  ASSERT_TRUE(s.WaitForText("Me diga qual e o seu nome, meu filho ->"));
  // Up has the PC scan code 72, which is H, and left has 75, which is K. Left therefore adds a
  // letter instead of moving the cursor back.
  s.Send("Ze\x1b[A\x1b[D\r");
  ASSERT_TRUE(s.WaitForText("ZeHK")) << s.ScreenText();
}

TEST(EndToEnd, TheAlarmBlinksInNativeMode) {
  PtySession s({kChato, "--mute", "--blink=native", "--palette=terminal"});
  ToTheMenu(s);
  s.Send("5");
  ASSERT_TRUE(s.WaitForText("TARADO!!!")) << s.ScreenText();
  const TermCell t = s.CellAt(11, 34);
  EXPECT_EQ(t.ch, U'T');
  EXPECT_TRUE(t.blink);
  EXPECT_EQ(t.bg, 1);  // PC red is ANSI red
  s.Send("x");
  ASSERT_TRUE(s.WaitForText("Escolha outro assunto, seu pervertido:")) << s.ScreenText();
}

TEST(EndToEnd, SoftBlinkRedrawsTheBlinkingCells) {
  PtySession s({kChato, "--mute"});
  ToTheMenu(s);
  s.Send("5");
  ASSERT_TRUE(s.WaitForText("TARADO!!!")) << s.ScreenText();
  EXPECT_FALSE(s.CellAt(11, 34).blink);  // no blink attribute: drawn on and off instead
  // Seen, gone and seen again makes one whole blink; each wait has its own limit, so a stuck phase
  // fails instead of hanging.
  EXPECT_TRUE(s.WaitFor([&] { return !s.Contains("TARADO"); }, std::chrono::seconds(3)))
      << "never blinked off";
  EXPECT_TRUE(s.WaitForText("TARADO!!!", std::chrono::seconds(3))) << "never blinked on again";
  s.Send("x");
}

// The ways out: each ends with its exit code and leaves the terminal as it
// found it.
struct ExitPath {
  // Also the test's name suffix, so it must be unique and hold only letters, digits or
  // underscores.
  const char* name;
  const char* waits_for;
  // Returns void so that it can use ASSERT macros.
  std::function<void(Wrapped&)> leave;
  // The status of chato itself, which the shell writes to a file; the session's own status is the
  // shell's.
  int exit_code;
};

void PrintTo(const ExitPath& c, std::ostream* os) { *os << c.name; }

class ExitPathTest : public ::testing::TestWithParam<ExitPath> {};

TEST_P(ExitPathTest, EndsWithItsCodeAndRestoresTheTerminal) {
  const ExitPath& c = GetParam();
  Wrapped w("--mute");
  ASSERT_TRUE(w.session->WaitForText(c.waits_for)) << w.session->ScreenText();
  c.leave(w);
  // A failed ASSERT inside leave returns only from that function, so the test has to stop itself
  // here.
  if (HasFatalFailure()) return;
  EXPECT_EQ(w.session->Wait(), 0);
  EXPECT_EQ(ReadFile(w.dir + "/code"), std::to_string(c.exit_code) + "\n");
  EXPECT_EQ(ReadFile(w.dir + "/before"), ReadFile(w.dir + "/after"));
  // A file that can't be opened reads as empty, and two empty records would compare equal.
  EXPECT_FALSE(ReadFile(w.dir + "/after").empty());
}

// A signal's code is 128 plus its number, so SIGTERM, 15, gives 143; Ctrl-C gives 255.
INSTANTIATE_TEST_SUITE_P(EveryWayOut, ExitPathTest,
                         ::testing::Values(ExitPath{"CtrlCEndsWith255", "Me diga qual e o seu nome",
                                                    [](Wrapped& w) { w.session->Send("Ze\x03"); }, 255},
                                           ExitPath{"SigtermEndsWith143", "Hoje nao estou afim de trabalhar.",
                                                    [](Wrapped& w) {
                                                      const pid_t chato = w.ChatoPid();
                                                      // kill with 0 or a negative pid would signal whole
                                                      // groups of processes, perhaps this test too.
                                                      ASSERT_GT(chato, 0);
                                                      kill(chato, SIGTERM);
                                                    },
                                                    143},
                                           ExitPath{"ExitEndsWithZero", "Me diga qual e o seu nome",
                                                    [](Wrapped& w) { w.session->Send(" exit \r"); }, 0}),
                         [](const ::testing::TestParamInfo<ExitPath>& p) {
                           return std::string(p.param.name);
                         });

// The program's screen has 25 rows, one more than fits here, so the part shown has to include the
// row being typed on.
TEST(EndToEnd, A24RowTerminalFollowsTheCursor) {
  PtySession s({kChato, "--mute"}, 24, 80);
  ASSERT_TRUE(s.WaitForText("Me diga qual e o seu nome, meu filho ->")) << s.ScreenText();
  EXPECT_EQ(s.RowText(0), "Hoje nao estou afim de trabalhar.");
  ToTheMenu(s);
  EXPECT_TRUE(s.Contains("[0,1,2,3,4,5,6]?"));
}

TEST(EndToEnd, ATooSmallWindowAsksToBeEnlargedAndComesBack) {
  PtySession s({kChato, "--mute"});
  ASSERT_TRUE(s.WaitForText("Me diga qual e o seu nome, meu filho ->"));
  s.Resize(20, 60);
  ASSERT_TRUE(s.WaitForText("Aumente a janela para pelo menos 80x24")) << s.ScreenText();
  // Larger than 80x25 both ways, which leaves column 85 outside the program's screen.
  s.Resize(30, 100);
  ASSERT_TRUE(s.WaitForText("Me diga qual e o seu nome, meu filho ->")) << s.ScreenText();
  EXPECT_EQ(s.RowText(0), "Hoje nao estou afim de trabalhar.");
  EXPECT_EQ(s.CellAt(0, 0).bg_rgb, 0x0000AFu);   // the PC's blue
  EXPECT_NE(s.CellAt(0, 85).bg_rgb, 0x0000AFu);  // outside the 80x25 screen: nothing
  EXPECT_EQ(s.CellAt(0, 85).ch, U' ');
}

TEST(EndToEnd, WithoutATerminalItRefusesClearly) {
  // The redirections cover only chato, so the pipe carries nothing but the echoed exit code.
  const std::string cmd = kChatoShell + " --mute < /dev/null > /dev/null 2>&1; echo $?";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char out[16] = {};
  (void)!fgets(out, sizeof out, p);
  pclose(p);
  EXPECT_STREQ(out, "2\n");
}

TEST(EndToEnd, HelpVersionAndUnknownOptions) {
  // Joins both output streams and adds the exit code as a last line, such as "rc=2", so one string
  // answers both questions.
  auto run = [](const std::string& args) {
    std::string out;
    FILE* p = popen((kChatoShell + " " + args + " 2>&1; echo \"rc=$?\"").c_str(), "r");
    char buf[512];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
    return out;
  };
  EXPECT_NE(run("--help").find("Uso: chato"), std::string::npos);
  EXPECT_NE(run("--help").find("rc=0"), std::string::npos);
  EXPECT_NE(run("--version").find("chato "), std::string::npos);
  EXPECT_NE(run("--bogus").find("rc=2"), std::string::npos);
}

}  // namespace
}  // namespace chato::testing
