#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "flow/flow.h"
#include "scene_test.h"

namespace chato::testing {
namespace {

// Whole conversations on a frozen clock: every re-seed gives the same seed,
// chosen so the opening echoes the name, the football fan is mocked and
// the women topic is a grumble; the other draws need no particular keys.
class WholeRunTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    tod_ = TimeOfDayWhere([](Generator g) {
      Generator opening = g;
      if (opening.Below(3) != 1) return false;  // the echo
      Generator football = g;
      if (football.Below(2) != 1) return false;                 // the mocked supporter
      return football.Below(3) == 2 && football.Below(5) == 4;  // then women: the grumble
    });
    vp.SetTimeOfDay(tod_);
    vp.arguments = {"nodisk"};
  }
  int PianoNotes() const { return Generator{SeedFromTimeOfDay(tod_)}.Below(35) + 10; }

  void Football() { vp.Type("0"), vp.Line("flu"), vp.Type("k"); }
  void Women() { vp.Type("1"); }
  void Music() {
    vp.Type("3\rt1");
    vp.Type(std::string(static_cast<std::size_t>(PianoNotes()), 'a'));
    vp.Type("0");
  }
  void Jokes() { vp.Type("4"), vp.Line("um pato"); }
  void Sex() { vp.Type("5"), vp.TypeAfter(700, "x"); }
  void EveryRequiredTopicBut6() { Football(), Women(), Music(), Jokes(), Sex(); }
  void Computers(char answer) {
    vp.Type("6");
    vp.Type(std::string(1, answer));
    if (answer == 'n') vp.Type("k");
  }
  // The tour both editions' tests type (tests/data/whole_tour.txt).
  void TypeTheWholeTour() {
    std::ifstream in(CHATO_WHOLE_TOUR);
    ASSERT_TRUE(in) << CHATO_WHOLE_TOUR;
    for (std::string line; std::getline(in, line);) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream step(line);
      std::string what;
      std::string keys;
      step >> what;
      if (what == "mark") continue;
      if (what == "after") {
        std::uint64_t ms = 0;
        step >> ms >> keys;
        vp.TypeAfter(ms, keys);
        continue;
      }
      std::getline(step >> std::ws, keys);
      for (std::size_t at = keys.find("\\r"); at != std::string::npos; at = keys.find("\\r", at))
        keys.replace(at, 2, 1, '\r');
      if (what == "type") {
        vp.Type(keys);
      } else if (what == "piano") {
        vp.Type(std::string(static_cast<std::size_t>(PianoNotes()), keys.at(0)));
      } else {
        ADD_FAILURE() << "unknown step: " << line;
      }
    }
  }
  int Run() {
    // As both editions run it.
    std::string failure;
    const int code = RunChato(vp, &failure);
    EXPECT_EQ(failure, "") << ScreenText();
    EXPECT_EQ(vp.KeysLeft(), 0u) << ScreenText();
    EXPECT_EQ(NonEmptyTail(), Lines{});
    EXPECT_EQ(ConsoleScreen().At(1, 1), (Cell{' ', 7, 0, false}));
    EXPECT_EQ(ConsoleScreen().TextColour(), 7);
    EXPECT_EQ(ConsoleScreen().BackColour(), 0);
    return code;
  }
  TimeOfDay tod_;
};

TEST_F(WholeRunTest, ARestartThenTheTourThenThePraiseQuiz) {
  TypeTheWholeTour();
  EXPECT_EQ(Run(), 0);
  EXPECT_FALSE(FrameShowing(vp, "Pronto. Pode mexer agora, mane! Aperte alguma tecla.").empty());
  EXPECT_FALSE(FrameShowing(vp, "Muito obrigado. Fico lisonjeado.").empty());
  EXPECT_EQ(vp.tones.back().hz, 0);
}

struct FakeShellClosing {
  const char* what;
  std::function<void(VirtualPlatform&)> keys;
  const char* last_words;
  friend void PrintTo(const FakeShellClosing& c, std::ostream* os) { *os << c.what; }
};
using FakeShellClosingTest = CasesOf<WholeRunTest, FakeShellClosing>;

TEST_P(FakeShellClosingTest, TheFakeShellClosings) {
  const FakeShellClosing& c = GetParam();
  vp.Line("Zeca");
  EveryRequiredTopicBut6();
  Computers('s');
  vp.Type("xn");  // not enjoying it: the fake shell
  c.keys(vp);
  vp.Type("x");
  // Seven invalid commands may be more than the prompt wants: the rest
  // become wrong entries of the penance, and NAO still ends it.
  EXPECT_EQ(Run(), 0);
  EXPECT_FALSE(FrameShowing(vp, c.last_words).empty());
}

INSTANTIATE_TEST_SUITE_P(
    NoOrNao, FakeShellClosingTest,
    ::testing::Values(FakeShellClosing{"no to the prompt", [](VirtualPlatform& v) { v.Type("n"); },
                                       "Voce me deixou magoado."},
                      FakeShellClosing{"NAO in the penance",
                                       [](VirtualPlatform& v) {
                                         v.Type("sk");
                                         for (int i = 0; i < 7; ++i) v.Line("sair");
                                         v.Line("nao");
                                       },
                                       "Se voce quiser sair desse papo digite 10 vezes:"}));

}  // namespace
}  // namespace chato::testing
