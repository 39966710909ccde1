// --record and --replay on a real terminal: what was recorded is shown
// again without a key typed, from the file or from the page's link; a bad
// record is refused before anything starts.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "e2e_helpers.h"

namespace chato::testing {
namespace {

struct TempDir {
  std::string path;
  TempDir() {
    char tmpl[] = "/tmp/chato-record-XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~TempDir() { (void)!system(("rm -rf " + ShellQuote(path)).c_str()); }
};

std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Past the computer's remark on the name, whichever it drew (some do not
// repeat the name): the screen with the name's question is cleared.
bool PastTheRemark(PtySession& s) {
  return s.WaitForText("Me diga qual e o seu nome, meu filho ->") &&
         s.WaitFor([&] { return s.ScreenText().find("meu filho ->") == std::string::npos; });
}

TEST(RecordEndToEnd, ARecordedRunReplaysFromItsFileAndFromTheLinkThenEndsWhereItDid) {
  TempDir dir;
  const std::string file = dir.path + "/conversa";
  {
    PtySession s({kChato, "--mute", "--record", file});
    ASSERT_TRUE(s.WaitForText("Me diga qual e o seu nome, meu filho ->")) << s.ScreenText();
    s.Send("Rodolfo\r");
    ASSERT_TRUE(PastTheRemark(s)) << s.ScreenText();
    s.Send("\x03");  // Ctrl+C: the record keeps the break too
    EXPECT_EQ(s.Wait(), 255);
  }
  const std::string text = Slurp(file);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_\n"),
            std::string::npos);
  const std::string link = "https://chato.example.org/#r=" + text.substr(0, text.size() - 1) + "&t=0";
  for (const std::string& source : {file, link}) {
    SCOPED_TRACE(source);
    PtySession s({kChato, "--mute", "--replay", source});
    EXPECT_TRUE(PastTheRemark(s)) << s.ScreenText();
    EXPECT_EQ(s.Wait(), 255) << s.ScreenText();
  }
}

// Killed outright, the program leaves a record of every key it had read.
TEST(RecordEndToEnd, AKilledRunsRecordKeepsEveryKeyItRead) {
  TempDir dir;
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
  s.Send("\x03");
  EXPECT_EQ(s.Wait(), 255);
}

// Replayed and recorded at once: the new file replays the continuation.
TEST(RecordEndToEnd, AReplayRecordedAgainKeepsTheContinuation) {
  TempDir dir;
  const std::string first = dir.path + "/first";
  const std::string second = dir.path + "/second";
  {
    PtySession s({kChato, "--mute", "--record", first});
    ASSERT_TRUE(s.WaitForText("Me diga qual e o seu nome, meu filho ->")) << s.ScreenText();
    s.Send("Rodo");
    ASSERT_TRUE(s.WaitForText("Rodo")) << s.ScreenText();
    s.Send("\x03");
    EXPECT_EQ(s.Wait(), 255);
  }
  {
    // The recorded break ends the replay as it ended the run.
    PtySession s({kChato, "--mute", "--replay", first, "--record", second});
    EXPECT_TRUE(s.WaitForText("Rodo")) << s.ScreenText();
    EXPECT_EQ(s.Wait(), 255);
  }
  EXPECT_EQ(Slurp(second), Slurp(first));
}

// A link the page's "Compartilhar" made (tests/data/records/b1-format1-page-link.txt, made
// again whenever the version changes), pasted as it is.
TEST(RecordEndToEnd, ThePagesLinkReplaysInTheTerminalThenTheKeyboardIsTheUsers) {
  std::string link = Slurp(CHATO_PAGE_LINK);
  while (!link.empty() && link.back() == '\n') link.pop_back();
  PtySession s({kChato, "--mute", "--replay", link});
  EXPECT_TRUE(s.WaitForText("Rodolfo")) << s.ScreenText();
  EXPECT_TRUE(s.WaitForText("TARADO")) << s.ScreenText();
  EXPECT_TRUE(s.WaitForText("[0,1,2,3,4,5,6]?")) << s.ScreenText();
  s.Send("\x03");
  EXPECT_EQ(s.Wait(), 255) << s.ScreenText();
}

TEST(RecordEndToEnd, ABadRecordIsRefusedWithOneMessageAndExit2) {
  TempDir dir;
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
