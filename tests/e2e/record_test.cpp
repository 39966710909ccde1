// --record and --replay on a real terminal: what was recorded is shown
// again without a key typed, from the file or from the page's link; a bad
// record is refused before anything starts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "e2e_helpers.h"

namespace chato::testing {
namespace {

// Replays `source` to `text` on the screen, then ends it with a Ctrl+C.
void ExpectReplayShows(const std::string& source, std::string_view text) {
  PtySession s({kChato, "--mute", "--replay", source});
  EXPECT_TRUE(s.WaitForText(text)) << s.ScreenText();
  EndWithABreak(s);
}

// Past the computer's remark on the name, whichever it drew (some do not
// repeat the name): the screen with the name's question is cleared.
bool PastTheRemark(PtySession& s) {
  return s.WaitForText("Me diga qual e o seu nome, meu filho ->") &&
         s.WaitFor([&] { return s.ScreenText().find("meu filho ->") == std::string::npos; });
}

// Records into `file` a run in which the user types `name` at the first
// question, with an Enter if `enter`, and ends it with a Ctrl+C (which the
// record keeps too) once the program has read it all: past the remark on
// the name, or with the name shown.
void RecordTheName(const std::string& file, const std::string& name, bool enter) {
  PtySession s({kChato, "--mute", "--record", file});
  ASSERT_TRUE(s.WaitForText("Me diga qual e o seu nome, meu filho ->")) << s.ScreenText();
  s.Send(enter ? name + "\r" : name);
  ASSERT_TRUE(enter ? PastTheRemark(s) : s.WaitForText("meu filho ->" + name)) << s.ScreenText();
  EndWithABreak(s);
}

TEST(RecordEndToEnd, ARecordedRunReplaysFromItsFileAndFromTheLinkThenTheKeyboardIsTheUsers) {
  const TempDir dir("record");
  const std::string file = dir.path + "/conversa";
  ASSERT_NO_FATAL_FAILURE(RecordTheName(file, "Rodolfo", true));
  const std::string text = ReadFile(file);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_\n"),
            std::string::npos);
  const std::string link = "https://chato.example.org/#r=" + text.substr(0, text.size() - 1) + "&t=0";
  for (const std::string& source : {file, link}) {
    SCOPED_TRACE(source);
    PtySession s({kChato, "--mute", "--replay", source});
    EXPECT_TRUE(PastTheRemark(s)) << s.ScreenText();
    // The Ctrl+C that ended the recording is not replayed: where it came,
    // the keyboard is the user's, and the conversation goes on.
    EXPECT_FALSE(s.WaitForText("^C", std::chrono::seconds(3))) << s.ScreenText();
    EndWithABreak(s);
  }
}

// Killed outright, the program leaves a record of every key it had read.
TEST(RecordEndToEnd, AKilledRunsRecordKeepsEveryKeyItRead) {
  const TempDir dir("record");
  const std::string file = dir.path + "/conversa";
  {
    PtySession s({kChato, "--mute", "--record", file});
    ASSERT_TRUE(s.WaitForText("Me diga qual e o seu nome, meu filho ->")) << s.ScreenText();
    s.Send("Joaquim");
    ASSERT_TRUE(s.WaitForText("Joaquim")) << s.ScreenText();
    kill(s.Pid(), SIGKILL);
    s.Wait();
  }
  PtySession s({kChato, "--mute", "--replay", file});
  EXPECT_TRUE(s.WaitForText("meu filho ->Joaquim")) << s.ScreenText();
  // The record is over: the keyboard is the user's, and the line goes on.
  s.Send("a\r");
  EXPECT_TRUE(s.WaitForText("Joaquima")) << s.ScreenText();
  EndWithABreak(s);
}

// Replayed and recorded at once: the new file replays the continuation.
TEST(RecordEndToEnd, AReplayRecordedAgainKeepsTheContinuation) {
  const TempDir dir("record");
  const std::string first = dir.path + "/first";
  const std::string second = dir.path + "/second";
  ASSERT_NO_FATAL_FAILURE(RecordTheName(first, "Rodo", false));
  {
    // Where the recording's Ctrl+C was, the user goes on typing.
    PtySession s({kChato, "--mute", "--replay", first, "--record", second});
    EXPECT_TRUE(s.WaitForText("Rodo")) << s.ScreenText();
    s.Send("lfo");
    EXPECT_TRUE(s.WaitForText("Rodolfo")) << s.ScreenText();
    EndWithABreak(s);
  }
  ExpectReplayShows(second, "meu filho ->Rodolfo");
}

// A link the page's "Compartilhar" made (tests/data/records/b1-format1-page-link.txt, made
// again whenever the version changes), pasted as it is.
TEST(RecordEndToEnd, ThePagesLinkReplaysInTheTerminalThenTheKeyboardIsTheUsers) {
  std::string link = ReadFile(CHATO_PAGE_LINK);
  while (!link.empty() && link.back() == '\n') link.pop_back();
  PtySession s({kChato, "--mute", "--replay", link});
  EXPECT_TRUE(s.WaitForText("Rodolfo")) << s.ScreenText();
  EXPECT_TRUE(s.WaitForText("TARADO")) << s.ScreenText();
  EXPECT_TRUE(s.WaitForText("[0,1,2,3,4,5,6]?")) << s.ScreenText();
  EndWithABreak(s);
}

// What the machine said is in the record: replayed here, a run made on a
// computer named VM shows VM, whatever this filesystem is called.
TEST(RecordEndToEnd, AReplayShowsTheRecordedComputersName) {
  ExpectReplayShows(CHATO_COMPUTER_NAME_RECORD, "Pois meu nome e o volume VM");
}

// The key that takes over answers what the program asks then: pressed at
// the menu during a replay, it chooses the topic.
TEST(RecordEndToEnd, AKeyAtTheMenuDuringAReplayAnswersTheMenu) {
  PtySession s({kChato, "--mute", "--replay", CHATO_TOUR_RECORD});
  ASSERT_TRUE(s.WaitForText("[0,1,2,3,4,5,6]?")) << s.ScreenText();
  s.Send("2");
  EXPECT_TRUE(s.WaitForText("comida")) << s.ScreenText();
  EndWithABreak(s);
}

// A replay says so in the window's title, never on the PC's screen, and
// gives the user's title back at the end.
TEST(RecordEndToEnd, AReplaySaysSoInTheWindowTitleAndGivesItBack) {
  PtySession s({kChato, "--mute", "--replay", CHATO_COMPUTER_NAME_RECORD});
  ASSERT_TRUE(s.WaitForText("Pois meu nome e o volume VM")) << s.ScreenText();
  EXPECT_EQ(s.ScreenText().find("repetindo"), std::string::npos);
  EndWithABreak(s);
  const std::string& out = s.Output();
  const std::size_t pushed = out.find("\033[22;0t\033]2;chato: repetindo uma conversa");
  EXPECT_NE(pushed, std::string::npos);
  EXPECT_GT(out.rfind("\033[23;0t"), pushed);
  PtySession live({kChato, "--mute"});
  ASSERT_TRUE(live.WaitForText("Me diga qual e o seu nome")) << live.ScreenText();
  live.Send("\x03");
  live.Wait();
  EXPECT_EQ(live.Output().find("\033]2;"), std::string::npos);
}

// ---- Records on a hostile disk ------------------------------------------------

// A source that says nothing of its size is read no further than a record
// may be.
TEST(RecordEndToEnd, ASourceWithoutASizeIsReadOnlyUpToTheLimit) {
  for (const char* source : {"/dev/zero", "/dev/urandom"}) {
    SCOPED_TRACE(source);
    PtySession s({kChato, "--mute", "--replay", source});
    EXPECT_EQ(s.Wait(), 2);
    EXPECT_NE(s.Output().find("grande demais"), std::string::npos) << s.Output();
  }
}

// The file to record into is left as it was by a run that never starts,
// and by a replay of that same file cut short before its end.
TEST(RecordEndToEnd, TheRecordFileIsUntouchedUntilTheRunHasSomethingNew) {
  const TempDir dir("record");
  const std::string file = dir.path + "/conversa";
  ASSERT_NO_FATAL_FAILURE(RecordTheName(file, "Rodolfo", true));
  const std::string recorded = ReadFile(file);
  ASSERT_FALSE(recorded.empty());
  {
    // A terminal the program cannot use: refused at once.
    PtySession s({kChato, "--mute", "--record", file}, 25, 80, {"TERM=no-such-terminal"});
    EXPECT_NE(s.Wait(), 0);
  }
  EXPECT_EQ(ReadFile(file), recorded);
  {
    // Its own replay, cut short by a Ctrl+C before the record's end.
    PtySession s({kChato, "--mute", "--replay", file, "--record", file});
    ASSERT_TRUE(s.WaitForText("meu filho ->R")) << s.ScreenText();
    EndWithABreak(s);
  }
  EXPECT_EQ(ReadFile(file), recorded);
  {
    // Replayed to its end into itself, then on: it holds the conversation
    // and what followed.
    PtySession s({kChato, "--mute", "--replay", file, "--record", file});
    ASSERT_TRUE(PastTheRemark(s)) << s.ScreenText();
    // Past the record's last reading, just after the screen was cleared,
    // the conversation is the user's; then a Ctrl+C of theirs.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EndWithABreak(s);
  }
  EXPECT_NE(ReadFile(file), recorded);
  PtySession s({kChato, "--mute", "--replay", file});
  EXPECT_TRUE(PastTheRemark(s)) << s.ScreenText();
  EndWithABreak(s);
}

TEST(RecordEndToEnd, ASecondRunRecordingIntoTheSameFileIsRefused) {
  const TempDir dir("record");
  const std::string file = dir.path + "/conversa";
  PtySession first({kChato, "--mute", "--record", file});
  ASSERT_TRUE(first.WaitForText("Me diga qual e o seu nome, meu filho ->")) << first.ScreenText();
  first.Send("Ana");
  ASSERT_TRUE(first.WaitForText("Ana")) << first.ScreenText();
  {
    PtySession second({kChato, "--mute", "--record", file});
    EXPECT_EQ(second.Wait(), 2);
    EXPECT_NE(second.Output().find("outro chato ja esta gravando"), std::string::npos) << second.Output();
  }
  EndWithABreak(first);
  ExpectReplayShows(file, "meu filho ->Ana");
}

// A disk that fills: the file keeps the last whole record, which replays,
// and the program says why it stopped once the terminal is given back.
// On a filesystem of its own, 8 KiB free: the record's file and its next
// version side by side no longer fit once the text passes 4 KiB.
TEST(RecordEndToEnd, AFullDiskKeepsTheLastWholeRecordAndSaysSo) {
  // Root mounts in a mount namespace of its own; anyone else needs a user
  // namespace too. A container or a chroot may refuse either (a chroot's
  // root is no mount point, whose propagation unshare cannot make
  // private): the skip says what unshare said.
  const char* unshare = geteuid() == 0 ? "-m" : "-rm";
  const TempDir dir("record");
  const std::string why = dir.path + "/why";
  if (system(("unshare " + std::string(unshare) + " true 2>" + ShellQuote(why)).c_str()) != 0) {
    std::string said = ReadFile(why);
    said = said.substr(0, said.find('\n'));
    GTEST_SKIP() << "no mount namespace here (unshare " << unshare << ": " << said << ")";
  }
  const std::string disk = dir.path + "/disk";
  const std::string kept = dir.path + "/kept";
  ASSERT_EQ(system(("mkdir " + ShellQuote(disk)).c_str()), 0);
  const std::string script = "mount -t tmpfs -o size=64k tmpfs " + ShellQuote(disk) +
                             " && dd if=/dev/zero of=" + ShellQuote(disk + "/filler") +
                             " bs=4096 count=14 2>/dev/null && " + kChatoShell + " --mute --record " +
                             ShellQuote(disk + "/conversa") + "; code=$?; cp " +
                             ShellQuote(disk + "/conversa") + " " + ShellQuote(kept) + "; exit $code";
  PtySession s({"/usr/bin/unshare", unshare, "/bin/sh", "-c", script});
  ASSERT_TRUE(s.WaitForText("Me diga qual e o seu nome, meu filho ->")) << s.ScreenText();
  // A name typed and rubbed out, again and again: each key is read (and
  // recorded) before the next round.
  for (int round = 0; round < 45; ++round) {
    s.Send(std::string(18, 'a'));
    ASSERT_TRUE(s.WaitForText("meu filho ->aaaaaaaaaaaaaaaaaa")) << s.ScreenText();
    s.Send(std::string(18, '\x7f'));
    ASSERT_TRUE(s.WaitFor([&] { return s.ScreenText().find("->a") == std::string::npos; })) << s.ScreenText();
  }
  EndWithABreak(s);
  EXPECT_NE(s.Output().find("parou, e guarda a conversa ate ali"), std::string::npos) << s.Output();
  EXPECT_NE(s.Output().find("No space left on device"), std::string::npos) << s.Output();
  const std::string record = ReadFile(kept);
  EXPECT_GT(record.size(), 3000u);
  EXPECT_LE(record.size(), 4096u);
  ExpectReplayShows(kept, "meu filho ->aaaaaaaaaaaaaaaaaa");
}

TEST(RecordEndToEnd, ABadRecordIsRefusedWithOneMessageAndExit2) {
  const TempDir dir("record");
  std::ofstream(dir.path + "/lixo") << "isto nao e nada\n";
  { std::ofstream empty(dir.path + "/vazio"); }
  struct Case {
    std::string source;
    const char* message;
  };
  for (const Case& c :
       {Case{dir.path + "/lixo", "gravacao recusada"}, Case{dir.path + "/vazio", "vazia"},
        Case{dir.path + "/nenhum", "nao consegui ler a gravacao"}, Case{dir.path, "e uma pasta"},
        Case{"https://chato.example.org/#r=Y2gBBTEuMS4w&t=1", "incompleta ou corrompida"}}) {
    SCOPED_TRACE(c.source);
    PtySession s({kChato, "--mute", "--replay", c.source});
    EXPECT_EQ(s.Wait(), 2);
    EXPECT_NE(s.Output().find(c.message), std::string::npos) << s.Output();
    EXPECT_EQ(s.Output().find("Me diga"), std::string::npos);
  }
}

}  // namespace
}  // namespace chato::testing
