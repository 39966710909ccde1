// The program never hangs and never spins, whatever its terminal and its
// shell do: stopped and resumed by job control, a terminal that stops
// reading, a command interpreter that lingers or leaves children behind.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <thread>

#include "console/screen.h"
#include "e2e_helpers.h"
#include "platform/audio/speaker.h"
#include "platform/terminal/real_platform.h"
#include "platform/terminal/terminal.h"

namespace chato::testing {
namespace {

void Sleep(std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); }

// ---- Suspend and resume from an interactive shell ----

struct StopCase {
  const char* name;
  int signal;                // 0: Ctrl+Z typed at the terminal, which is raw
  bool gives_terminal_back;  // a stop it hears of (SIGTSTP) rather than one it cannot (SIGSTOP)
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class StopTest : public ::testing::TestWithParam<StopCase> {};

// chato run by an interactive shell with job control, stopped and brought
// back with fg: the shell has the terminal in between (and takes back its
// own modes and file flags), so the program must take it again itself.
TEST_P(StopTest, ResumedByTheShellItTakesKeysAndEndsCleanly) {
  const StopCase& c = GetParam();
  const TempDir dir("hang");
  PtySession s({"/bin/bash", "--norc", "--noprofile", "-i"}, 25, 80, {"PS1=$ ", "HISTFILE=/dev/null"});
  ASSERT_TRUE(s.WaitForText("$")) << s.ScreenText();
  s.Send(RecordTerminal(dir.path + "/before") + "; " + kChatoShell + " --mute\r");
  ASSERT_TRUE(s.WaitForText("Me diga qual e o seu nome, meu filho ->")) << s.ScreenText();
  const pid_t chato = ChildOf(s.Pid());
  ASSERT_GT(chato, 0);

  if (c.signal != 0)
    kill(chato, c.signal);
  else
    s.Send("\x1a");
  ASSERT_TRUE(s.WaitForText("Stopped")) << s.ScreenText();
  EXPECT_TRUE(Stopped(chato));
  if (c.gives_terminal_back) {
    EXPECT_FALSE(s.AltScreen()) << "stopped inside its own screen";
    EXPECT_TRUE(s.CursorVisible());
  }

  s.Send("fg\r");
  const bool repainted = s.WaitFor([&] {
    return s.AltScreen() && s.RowText(0) == "Hoje nao estou afim de trabalhar." && !s.Contains("Stopped") &&
           !s.Contains("fg");
  });
  ASSERT_TRUE(repainted) << s.ScreenText();
  // Keys reach it raw again: the name and the answers, each key alone.
  s.Send("Zeca\r");
  AnswerUntilTheMenu(s);
  if (HasFatalFailure()) return;

  kill(chato, SIGTERM);
  ASSERT_TRUE(s.WaitFor([&] { return Gone(chato); }, std::chrono::seconds(5))) << "SIGTERM did not end it";
  s.Send("echo $? > " + dir.path + "/code; " + RecordTerminal(dir.path + "/after") + "\r");
  ASSERT_TRUE(s.WaitFor([&] { return ReadFile(dir.path + "/after").find("flags") != std::string::npos; }));
  EXPECT_EQ(ReadFile(dir.path + "/code"), "143\n");
  EXPECT_EQ(ReadFile(dir.path + "/before"), ReadFile(dir.path + "/after"));
  EXPECT_FALSE(s.AltScreen());
  EXPECT_TRUE(s.CursorVisible());
}

INSTANTIATE_TEST_SUITE_P(ByJobControl, StopTest,
                         ::testing::Values(StopCase{"Sigtstp", SIGTSTP, true},
                                           StopCase{"Sigstop", SIGSTOP, false}, StopCase{"CtrlZ", 0, true}),
                         [](const ::testing::TestParamInfo<StopCase>& p) {
                           return std::string(p.param.name);
                         });

// ---- A terminal that stops reading ----

// Nobody reads the terminal: full redraws of a screen full of text, for a
// storm of resizes (paced, so that the signals do not merge), fill it up.
void FillTheTerminal(PtySession& s) {
  for (int i = 0; i < 60; ++i) {
    s.Resize(i % 2 ? 30 : 25, i % 2 ? 100 : 80);
    Sleep(std::chrono::milliseconds(30));
  }
  s.Resize(25, 80);
  Sleep(std::chrono::milliseconds(500));
}

TEST(Stalls, ATerminalThatStopsReadingCostsNoCpuAndKeysAndSignalsStillWork) {
  Wrapped w("--mute");
  PtySession& s = *w.session;
  ToTheMenu(s);
  const pid_t chato = w.ChatoPid();
  ASSERT_GT(chato, 0);

  FillTheTerminal(s);
  const double before = CpuSecondsOf(chato);
  Sleep(std::chrono::seconds(3));
  const double used = CpuSecondsOf(chato) - before;
  EXPECT_LT(used, 0.6) << "it spun while the terminal did not read";

  s.Send("5");  // typed while the terminal is still behind
  Sleep(std::chrono::milliseconds(300));
  EXPECT_TRUE(s.WaitForText("TARADO!!!")) << s.ScreenText();
  s.Send("x");
  EXPECT_TRUE(s.WaitForText("Escolha outro assunto, seu pervertido:")) << s.ScreenText();

  // Behind again, and told to end: it ends once the terminal takes the rest.
  FillTheTerminal(s);
  kill(chato, SIGTERM);
  Sleep(std::chrono::milliseconds(500));
  EXPECT_EQ(s.Wait(), 0);
  EXPECT_EQ(ReadFile(w.dir + "/code"), "143\n");
  EXPECT_EQ(ReadFile(w.dir + "/before"), ReadFile(w.dir + "/after"));
  EXPECT_FALSE(s.AltScreen());
  EXPECT_TRUE(s.CursorVisible());
}

// Over a slow link (300 bytes a second, a serial console) with a backlog
// of redraws, a break drops what is queued: the way out is all that still
// goes to the terminal, before anything else it had not taken yet.
TEST(Stalls, OverASlowLinkABreakDropsWhatIsQueued) {
  Wrapped w("--mute");
  PtySession& s = *w.session;
  ToTheMenu(s);
  const pid_t chato = w.ChatoPid();
  ASSERT_GT(chato, 0);
  s.Throttle(6);  // every 20 ms: 300 bytes a second
  for (int i = 0; i < 60; ++i) {
    s.Resize(i % 2 ? 30 : 25, i % 2 ? 100 : 80);  // each a full redraw
    s.WaitFor([] { return false; }, std::chrono::milliseconds(30));
  }
  s.Resize(25, 80);
  s.Send("\x03");
  EXPECT_TRUE(s.WaitFor([&] { return Gone(chato); }, std::chrono::seconds(5))) << "it waited for the backlog";
  // Whatever the terminal reads from now on, the normal screen comes first,
  // after at most what the system's side of the terminal kept (a pty's
  // line discipline holds 4 KB that no flush reaches).
  s.Throttle(0);
  const std::size_t at_break = s.BytesRead();
  s.WaitFor([&] { return !s.AltScreen(); });
  EXPECT_LT(s.BytesRead() - at_break, 8192u) << "the way out came behind the backlog";
  EXPECT_EQ(s.Wait(), 0);
  EXPECT_EQ(ReadFile(w.dir + "/code"), "255\n");
  EXPECT_EQ(ReadFile(w.dir + "/before"), ReadFile(w.dir + "/after"));
  EXPECT_FALSE(s.AltScreen());
  EXPECT_TRUE(s.CursorVisible());
}

// ---- The command interpreter ----

// The fake shell's step on its own, on a real terminal: the interpreter run
// through the real platform, then what it wrote printed after the terminal
// is given back. Exit code as the program's would be.
int RunInterpreter(const std::string& interpreter) {
  return OnARealTerminal([&](RealPlatform& platform, Terminal&, std::string& say) {
    Screen screen;
    screen.Clear();
    for (char ch : std::string_view("C:\\>")) screen.Put(static_cast<std::uint8_t>(ch));
    int code = 0;
    std::string output;
    try {
      platform.Present(screen);
      output = platform.RunProgram(interpreter, "/C VOL");
      if (platform.BreakRequested()) code = 255;
    } catch (const ProgramExit& exit) {
      code = exit.code;
    }
    say = "output: [" + output + "]";
    return code;
  });
}

std::string WriteScript(const TempDir& dir, const std::string& body) {
  std::string path = dir.path + "/command.com";
  FILE* f = std::fopen(path.c_str(), "w");
  std::fputs(("#!/bin/sh\n" + body).c_str(), f);
  std::fclose(f);
  chmod(path.c_str(), 0700);
  return path;
}

pid_t ReadPid(const std::string& path) { return static_cast<pid_t>(std::atoi(ReadFile(path).c_str())); }

enum class Act { kCtrlC, kSigint, kSigterm, kSighup, kCloseTerminal };

struct InterpreterCase {
  const char* name;
  Act act;
  int exit_code;
};

void PrintTo(const InterpreterCase& c, std::ostream* os) { *os << c.name; }

class InterpreterTest : public ::testing::TestWithParam<InterpreterCase> {};

// The interpreter would run for half a minute; the user (or the system)
// ends the program meanwhile. It ends at once, not after the interpreter's
// time limit, and takes the interpreter and its children with it.
TEST_P(InterpreterTest, EndsAtOnceAndStopsTheInterpreterWhole) {
  const InterpreterCase& c = GetParam();
  const TempDir dir("hang");
  const std::string script = WriteScript(dir, "sleep 30 &\necho $! > " + dir.path + "/child\nwait\n");
  PtySession s([&] { return RunInterpreter(script); });
  ASSERT_TRUE(s.WaitFor([&] { return ReadPid(dir.path + "/child") > 0; })) << s.ScreenText();
  const pid_t child = ReadPid(dir.path + "/child");
  switch (c.act) {
    case Act::kCtrlC: s.Send("\x03"); break;
    case Act::kSigint: kill(s.Pid(), SIGINT); break;
    case Act::kSigterm: kill(s.Pid(), SIGTERM); break;
    case Act::kSighup: kill(s.Pid(), SIGHUP); break;
    case Act::kCloseTerminal: s.CloseTerminal(); break;
  }
  const int status = s.Wait(std::chrono::seconds(3));
  if (c.act == Act::kCloseTerminal)
    EXPECT_TRUE(status == 129 || status == 255) << status;  // the hang-up, or the end of input first
  else
    EXPECT_EQ(status, c.exit_code);
  EXPECT_TRUE(s.WaitFor([&] { return Gone(child); }, std::chrono::seconds(2)))
      << "the interpreter's child lives on";
  if (c.act != Act::kCloseTerminal) {
    EXPECT_FALSE(s.AltScreen());
    EXPECT_TRUE(s.CursorVisible());
  }
}

INSTANTIATE_TEST_SUITE_P(WhileItRuns, InterpreterTest,
                         ::testing::Values(InterpreterCase{"CtrlC", Act::kCtrlC, 255},
                                           InterpreterCase{"Sigint", Act::kSigint, 255},
                                           InterpreterCase{"Sigterm", Act::kSigterm, 143},
                                           InterpreterCase{"Sighup", Act::kSighup, 129},
                                           InterpreterCase{"TerminalClosed", Act::kCloseTerminal, 129}),
                         [](const ::testing::TestParamInfo<InterpreterCase>& p) {
                           return std::string(p.param.name);
                         });

// An interpreter that sets the terminal's modes for itself (stty sane on
// /dev/tty, its SIGTTOU ignored): once it is done, the program's modes are
// back, and the next key arrives at once, unechoed.
TEST(Interpreter, ThatChangesTheTerminalsModesGivesThemBack) {
  const TempDir dir("hang");
  const std::string script = WriteScript(dir, "trap '' TTOU\nstty sane < /dev/tty\n");
  PtySession s([&] {
    return OnARealTerminal([&](RealPlatform& platform, Terminal&, std::string& say) {
      Screen screen;
      screen.Clear();
      (void)platform.RunProgram(script, "/C VOL");
      for (char ch : std::string_view("pronto>")) screen.Put(static_cast<std::uint8_t>(ch));
      platform.Present(screen);
      say = "key: [" + std::string(1, static_cast<char>(platform.ReadKey())) + "]";
      return 0;
    });
  });
  ASSERT_TRUE(s.WaitForText("pronto>")) << s.ScreenText();
  s.Send("q");
  EXPECT_TRUE(s.WaitForText("key: [q]", std::chrono::seconds(5))) << "the key waits for Enter";
  s.Send("\r");
  EXPECT_EQ(s.Wait(), 0);
  EXPECT_FALSE(s.Contains("pronto>q")) << "the key was echoed";
}

int AsAJob(const std::function<int()>& job);

// An interpreter that takes the terminal from us: its SIGTTOU and SIGTTIN
// ignored, it makes its own group the terminal's foreground and sets it
// raw, and ends without giving either back. A key typed meanwhile waits
// for the program as any key typed ahead (it is no end of input, no
// break); afterwards the terminal's foreground and its modes are ours.
TEST(Interpreter, ThatTakesTheTerminalGivesItBack) {
  const TempDir dir("hang");
  const std::string script = WriteScript(dir,
                                         "exec perl <<'EOF'\n"
                                         "use POSIX;\n"
                                         "$SIG{TTOU} = $SIG{TTIN} = 'IGNORE';\n"
                                         "open(my $tty, '+<', '/dev/tty') or die;\n"
                                         "POSIX::tcsetpgrp(fileno($tty), getpgrp()) or die;\n"
                                         "system('stty raw -echo < /dev/tty');\n"
                                         "open(my $f, '>', '" +
                                             dir.path +
                                             "/grabbed');\n"
                                             "close($f);\n"
                                             "select(undef, undef, undef, 0.05) until -e '" +
                                             dir.path +
                                             "/go';\n"
                                             "EOF\n");
  const std::function<int()> run = [&] {
    return OnARealTerminal([&](RealPlatform& platform, Terminal& terminal, std::string& say) {
      Screen screen;
      screen.Clear();
      (void)platform.RunProgram(script, "/C VOL");
      if (platform.BreakRequested()) return 255;
      const bool front = tcgetpgrp(STDIN_FILENO) == getpgrp();
      const bool modes = !terminal.ModesTakenAway();
      for (char ch : std::string_view("pronto>")) screen.Put(static_cast<std::uint8_t>(ch));
      platform.Present(screen);
      std::string keys;
      for (int i = 0; i < 2; ++i) keys.push_back(static_cast<char>(platform.ReadKey()));
      say = "keys: [" + keys + "] front: " + (front ? "ours" : "theirs") +
            " modes: " + (modes ? "ours" : "theirs");
      return 0;
    });
  };
  // Run alone in its session (a read from the background then fails) and
  // as a shell's job (where it would stop the program).
  for (const bool job : {false, true}) {
    SCOPED_TRACE(job ? "as a shell's job" : "alone");
    (void)std::remove((dir.path + "/grabbed").c_str());
    (void)std::remove((dir.path + "/go").c_str());
    PtySession s([&] { return job ? AsAJob(run) : run(); });
    ASSERT_TRUE(s.WaitFor([&] { return access((dir.path + "/grabbed").c_str(), F_OK) == 0; }))
        << s.ScreenText();
    s.Send("x");
    Sleep(std::chrono::milliseconds(200));  // the key in the terminal before the interpreter ends
    { std::ofstream(dir.path + "/go").put('\n'); }
    EXPECT_TRUE(s.WaitForText("pronto>", std::chrono::seconds(5))) << s.ScreenText();
    s.Send("q");
    EXPECT_EQ(s.Wait(std::chrono::seconds(5)), 0) << "the key typed meanwhile ended or stopped the program";
    EXPECT_TRUE(s.Contains("keys: [xq] front: ours modes: ours")) << s.ScreenText();
  }
}

// A flooding interpreter: once what is kept of its output is full, it is
// stopped there and the program goes on, instead of reading on (and
// throwing away) until the time limit.
TEST(Interpreter, ThatFloodsIsStoppedOnceWhatIsKeptIsFull) {
  const TempDir dir("hang");
  const std::string script = WriteScript(dir, "exec yes\n");
  PtySession s([&] {
    return OnARealTerminal([&](RealPlatform& platform, Terminal&, std::string& say) {
      const std::size_t kept = platform.RunProgram(script, "/C VOL").size();
      rusage used{};
      getrusage(RUSAGE_SELF, &used);
      const long ms = (used.ru_utime.tv_sec + used.ru_stime.tv_sec) * 1000 +
                      (used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1000;
      say = "kept: " + std::to_string(kept) + " cpu: " + std::to_string(ms) + " ms";
      return 0;
    });
  });
  EXPECT_EQ(s.Wait(std::chrono::seconds(10)), 0);
  long ms = -1;
  std::size_t kept = 0;
  const std::string screen = s.ScreenText();
  const std::size_t at = screen.find("kept: ");
  ASSERT_NE(at, std::string::npos) << screen;
  ASSERT_EQ(std::sscanf(screen.c_str() + at, "kept: %zu cpu: %ld ms", &kept, &ms), 2) << screen;
  EXPECT_EQ(kept, 64u * 1024 / 2 * 3) << "the first 64 KiB: \"y\" and a line end, that is CR LF";
  EXPECT_LT(ms, 1000) << "it read on after what is kept was full";
}

// Runs `job` as a job-control shell runs a job: in a process group of its
// own, in the terminal's foreground, its parent in the same session (so a
// SIGTSTP stops it, as it would not stop a session's only group).
int AsAJob(const std::function<int()>& job) {
  const pid_t pid = fork();
  if (pid == 0) {
    signal(SIGTTOU, SIG_IGN);
    setpgid(0, 0);
    tcsetpgrp(STDIN_FILENO, getpid());
    signal(SIGTTOU, SIG_DFL);
    _exit(job());
  }
  int status = 0;
  while (waitpid(pid, &status, WUNTRACED) == pid && WIFSTOPPED(status)) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Stopped by job control while the interpreter runs: the interpreter, in a
// process group of its own that the shell's signal misses, stops too, and
// goes on when we do.
TEST(Interpreter, StopsAndGoesOnWithTheProgram) {
  const TempDir dir("hang");
  const std::string script = WriteScript(dir, "sleep 30 &\necho $! > " + dir.path + "/child\nwait\n");
  PtySession s([&] { return AsAJob([&] { return RunInterpreter(script); }); });
  ASSERT_TRUE(s.WaitFor([&] { return ReadPid(dir.path + "/child") > 0; })) << s.ScreenText();
  const pid_t child = ReadPid(dir.path + "/child");
  const pid_t job = ChildOf(s.Pid());
  ASSERT_GT(job, 0);
  kill(job, SIGTSTP);
  EXPECT_TRUE(s.WaitFor([&] { return Stopped(job) && Stopped(child); }, std::chrono::seconds(5)))
      << "the interpreter ran on while we were stopped";
  // Stopped, it wrote its last: the terminal given back is in the pty,
  // though perhaps not yet read off it.
  EXPECT_TRUE(s.WaitFor([&] { return !s.AltScreen(); }, std::chrono::seconds(2)));
  kill(job, SIGCONT);
  EXPECT_TRUE(s.WaitFor([&] { return !Stopped(child) && s.AltScreen(); }, std::chrono::seconds(5)));
  kill(job, SIGTERM);
  EXPECT_EQ(s.Wait(std::chrono::seconds(3)), 143);
  EXPECT_TRUE(s.WaitFor([&] { return Gone(child); }, std::chrono::seconds(2)));
}

TEST(Interpreter, WhatItLeavesRunningIsStoppedAndNotWaitedFor) {
  const TempDir dir("hang");
  // The child keeps the interpreter's output open after the interpreter ends.
  const std::string script = WriteScript(
      dir, "echo ' O volume na unidade C e TESTE'\nsleep 777 &\necho $! > " + dir.path + "/child\n");
  PtySession s([&] { return RunInterpreter(script); });
  EXPECT_EQ(s.Wait(std::chrono::seconds(3)), 0) << "it waited for the child that holds the output";
  EXPECT_TRUE(s.Contains("output: [ O volume na unidade C e TESTE")) << s.ScreenText();
  const pid_t child = ReadPid(dir.path + "/child");
  ASSERT_GT(child, 0);
  EXPECT_TRUE(s.WaitFor([&] { return Gone(child); }, std::chrono::seconds(2))) << "sleep 777 was left behind";
}

// What the fake prompt's step takes: the program started directly, its
// words as arguments with no shell in between, its output captured; a
// program that is not there, or none at all, gives nothing; one that never
// ends is stopped, with what it wrote kept.
struct RunCase {
  const char* name;
  std::string script;  // the interpreter's body; empty: `program` as it is
  std::string program;
  std::string output;
};
void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }
class RunProgramTest : public ::testing::TestWithParam<RunCase> {};

TEST_P(RunProgramTest, TheRealPlatformRunsItDirectly) {
  const RunCase& c = GetParam();
  const TempDir dir("hang");
  const std::string program = c.script.empty() ? c.program : WriteScript(dir, c.script);
  PtySession s([&] { return RunInterpreter(program); });
  EXPECT_EQ(s.Wait(std::chrono::seconds(10)), 0);
  // What it wrote ends with its line end, so the bracket closes on the next row.
  EXPECT_TRUE(s.Contains("output: [" + (c.output.empty() ? "]" : c.output))) << s.ScreenText();
}

INSTANTIATE_TEST_SUITE_P(Programs, RunProgramTest,
                         ::testing::Values(RunCase{"Echo", "", "/bin/echo", "/C VOL"},
                                           RunCase{"Missing", "", "/nonexistent/command.com", ""},
                                           RunCase{"Nameless", "", "", ""},
                                           RunCase{"NeverEnds", "echo antes\nexec sleep 60\n", "", "antes"}),
                         [](const auto& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace chato::testing
