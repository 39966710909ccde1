#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "flow/flow.h"
#include "record/behaviour.h"
#include "record/format.h"
#include "record/link.h"
#include "record/recording_platform.h"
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

namespace chato::testing {
namespace {

// What a visitor sees and hears, on the platform's own clock.
struct Seen {
  std::vector<std::pair<std::uint64_t, Screen>> frames;
  std::vector<ToneEvent> tones;
  std::vector<std::uint64_t> beeps;
};

bool SameScreen(const Screen& a, const Screen& b) {
  if (a.Column() != b.Column() || a.Row() != b.Row() || a.CursorVisible() != b.CursorVisible()) return false;
  for (int r = 1; r <= Screen::kRows; ++r)
    for (int c = 1; c <= Screen::kColumns; ++c)
      if (!(a.At(c, r) == b.At(c, r))) return false;
  return true;
}

// The virtual platform with a person at it: a key the program waits for
// comes after some thought (a different while for every key, as people
// type), and every frame is noted with its time.
class Visitor : public Platform {
 public:
  explicit Visitor(VirtualPlatform& vp, bool thinks) : vp_(vp), thinks_(thinks), start_(vp.now_ms) {}
  Seen seen;

  void Present(const Screen& s) override {
    seen.frames.emplace_back(vp_.now_ms - start_, s);
    vp_.Present(s);
  }
  void Beep() override {
    seen.beeps.push_back(vp_.now_ms - start_);
    vp_.Beep();
  }
  bool BreakRequested() override { return vp_.BreakRequested(); }
  bool KeyWaiting() override { return vp_.KeyWaiting(); }
  std::uint8_t ReadKey() override {
    if (thinks_ && !vp_.KeyWaiting() && vp_.KeysLeft() > 0) {
      thought_ = thought_ * 1103515245u + 12345u;
      vp_.now_ms += 150 + (thought_ >> 8) % 2400;
    }
    return vp_.ReadKey();
  }
  void Pause(std::uint16_t ms) override { vp_.Pause(ms); }
  void Resync() override { vp_.Resync(); }
  TimeOfDay Now() override { return vp_.Now(); }
  void ToneOn(std::uint16_t hz) override {
    seen.tones.push_back({vp_.now_ms - start_, hz});
    vp_.ToneOn(hz);
  }
  void ToneOff() override {
    seen.tones.push_back({vp_.now_ms - start_, 0});
    vp_.ToneOff();
  }
  std::optional<Text<12>> VolumeLabel() override { return vp_.VolumeLabel(); }
  void QueryDriveSize(int drive) override { vp_.QueryDriveSize(drive); }
  Text<255> ProgramArgument(int n) override { return vp_.ProgramArgument(n); }
  Text<67> CurrentDirectory() override { return vp_.CurrentDirectory(); }
  Text<255> EnvironmentValue(std::string_view name) override { return vp_.EnvironmentValue(name); }
  std::string RunProgram(std::string_view path, std::string_view line) override {
    return vp_.RunProgram(path, line);
  }

 private:
  VirtualPlatform& vp_;
  bool thinks_;
  std::uint64_t start_;
  std::uint32_t thought_ = 7;
};

void ExpectSameRun(const Seen& live, const Seen& replay) {
  ASSERT_EQ(replay.frames.size(), live.frames.size());
  for (std::size_t i = 0; i < live.frames.size(); ++i) {
    EXPECT_EQ(replay.frames[i].first, live.frames[i].first) << "frame " << i;
    ASSERT_TRUE(SameScreen(replay.frames[i].second, live.frames[i].second))
        << "frame " << i << ", live:\n"
        << ScreenText(live.frames[i].second) << "replayed:\n"
        << ScreenText(replay.frames[i].second);
  }
  EXPECT_EQ(replay.tones, live.tones);
  EXPECT_EQ(replay.beeps, live.beeps);
}

// The same screens in the same order, whenever each came.
void ExpectSameScreens(const Seen& live, const Seen& replay) {
  ASSERT_EQ(replay.frames.size(), live.frames.size());
  for (std::size_t i = 0; i < live.frames.size(); ++i)
    ASSERT_TRUE(SameScreen(replay.frames[i].second, live.frames[i].second)) << "frame " << i;
}

// A record replayed on `other`, from `start_ms` on, watched there.
struct ReplayOn {
  ReplayOn(VirtualPlatform& other, const Record& record, std::uint64_t start_ms = 0)
      : watched(other, false), platform(watched, [&other] { return other.now_ms; }) {
    platform.Replay(record, start_ms);
  }
  Visitor watched;
  const Seen& seen = watched.seen;
  RecordingPlatform platform;
};

class ReplayTest : public WholeRunTest {
 protected:
  // The live run on the fixture's platform, recorded; its record.
  Record RecordLive(int expected_code = 0) {
    Visitor visitor(vp, true);
    RecordingPlatform recording(visitor, [this] { return vp.now_ms; });
    recording.RecordInto([this](const RecordWriter& w) { saved_ = w.Bytes(); });
    std::string failure;
    EXPECT_EQ(RunChato(recording, &failure), expected_code) << failure;
    live_ = visitor.seen;
    EXPECT_EQ(saved_, recording.Writer()->Bytes()) << "every event was saved as it came";
    text_ = RecordText(saved_);
    DecodedRecord decoded = DecodeRecordLink(text_);
    EXPECT_TRUE(decoded.record) << decoded.error;
    return decoded.record ? *decoded.record : Record{};
  }
  // A replay on another platform: another time of day, its clock elsewhere,
  // no word on its command line.
  static VirtualPlatform Elsewhere() {
    VirtualPlatform other;
    other.SetTimeOfDay({3, 4, 5, 6});
    other.now_ms = 7 * 3600 * 1000 + 321;
    return other;
  }
  Seen live_;
  std::string saved_;
  std::string text_;
};

TEST_F(ReplayTest, TheWholeTourReplaysFrameForFrameAndToneForToneUnderAnotherClock) {
  TypeTheWholeTour();
  const Record record = RecordLive();
  const std::string link = "https://chato.example.org/#r=" + text_;
  EXPECT_LE(link.size(), 2048u);
  RecordProperty("link_bytes", static_cast<int>(link.size()));
  std::cout << "the whole tour: " << record.keys.size() << " keys, " << record.readings.size()
            << " readings, a link of " << link.size() << " bytes\n";

  VirtualPlatform other = Elsewhere();
  ReplayOn replay(other, record);
  std::string failure;
  EXPECT_EQ(RunChato(replay.platform, &failure), 0) << failure;
  EXPECT_FALSE(replay.platform.Replaying());
  ExpectSameRun(live_, replay.seen);
}

TEST_F(ReplayTest, TheLongestClosingFitsALinkAndReplays) {
  vp.Line("Zeca");
  EveryRequiredTopicBut6();
  Computers('s');
  vp.Type("xnsk");
  for (int i = 0; i < 7; ++i) vp.Line("sair");
  vp.Line("nao");
  vp.Type("x");
  const Record record = RecordLive();
  EXPECT_LE(("https://chato.example.org/#r=" + text_).size(), 2048u);

  VirtualPlatform other = Elsewhere();
  ReplayOn replay(other, record);
  EXPECT_EQ(RunChato(replay.platform), 0);
  ExpectSameRun(live_, replay.seen);
}

// The record ends and the visitor goes on: the rest of the keys are theirs.
TEST_F(ReplayTest, AtTheEndOfTheRecordTheLiveKeyboardTakesOverAndTheContinuationIsRecorded) {
  TypeTheWholeTour();
  const Record whole = RecordLive();
  Record first_part = whole;
  // The last keys, all typed when the program waits for them.
  const std::size_t keep = whole.keys.size() - 7;
  first_part.keys.resize(keep);

  // The visitor types what the record lacks; their clock gives the draws
  // the tour was typed for.
  VirtualPlatform other = Elsewhere();
  other.SetTimeOfDay(tod_);
  for (std::size_t i = keep; i < whole.keys.size(); ++i)
    other.Type(std::string(1, static_cast<char>(whole.keys[i].byte)));
  ReplayOn replay(other, first_part);
  replay.platform.RecordInto();
  std::string failure;
  ASSERT_EQ(RunChato(replay.platform, &failure), 0) << failure;
  EXPECT_EQ(other.KeysLeft(), 0u);
  ExpectSameScreens(live_, replay.seen);

  // The continuation's record replays the continued run, to the frame.
  const DecodedRecord continued = DecodeRecord(replay.platform.Writer()->Bytes());
  ASSERT_TRUE(continued.record) << continued.error;
  EXPECT_EQ(std::vector<RecordedKey>(continued.record->keys.begin(), continued.record->keys.begin() + keep),
            first_part.keys);
  VirtualPlatform third = Elsewhere();
  ReplayOn again(third, *continued.record);
  EXPECT_EQ(RunChato(again.platform), 0);
  ExpectSameRun(replay.seen, again.seen);
}

TEST_F(ReplayTest, ALiveKeyDuringTheReplayEndsItAndGoesOnLive) {
  TypeTheWholeTour();
  const Record record = RecordLive();
  ASSERT_GE(record.keys.size(), 3u);
  EXPECT_EQ(record.keys[2].byte, 'c');  // "Zeca": the live key comes before the "c"
  VirtualPlatform other;
  other.TypeAt(record.keys[1].place.ms + 1, "Q");
  ReplayOn replay(other, record);
  std::string failure;
  EXPECT_EQ(RunChato(replay.platform, &failure), 1);  // the live visitor's keys ran out
  EXPECT_NE(failure.find("the script lacks"), std::string::npos) << failure;
  EXPECT_FALSE(replay.platform.Replaying());
  EXPECT_NE(ScreenText(replay.seen.frames.back().second).find("ZeQ"), std::string::npos)
      << ScreenText(replay.seen.frames.back().second);
}

// The key that takes over is the program's next key, as a live key
// pressed at that moment would be: at the menu, it answers the menu.
TEST_F(ReplayTest, ALiveKeyAtTheMenuAnswersTheMenu) {
  TypeTheWholeTour();
  const Record record = RecordLive();
  std::uint64_t menu_at = 0;
  for (const auto& [at, screen] : live_.frames)
    if (RowContaining(screen, "[0,1,2,3,4,5,6]?") != 0) {
      menu_at = at;
      break;
    }
  ASSERT_GT(menu_at, 0u);
  VirtualPlatform other;
  other.TypeAt(menu_at + 1, "2");
  ReplayOn replay(other, record);
  std::string failure;
  EXPECT_EQ(RunChato(replay.platform, &failure), 1);  // the live visitor's keys ran out
  EXPECT_FALSE(replay.platform.Replaying());
  const Screen* food = ScreenShowing(replay.seen.frames.empty() ? vp : other, "Comida", Which::kLast);
  (void)food;
  std::string shown;
  for (const auto& [at, screen] : replay.seen.frames) shown += ScreenText(screen);
  EXPECT_NE(shown.find("comida"), std::string::npos) << ScreenText(replay.seen.frames.back().second);
}

TEST_F(ReplayTest, ALiveBreakDuringTheReplayEndsTheProgram) {
  TypeTheWholeTour();
  const Record record = RecordLive();
  VirtualPlatform other;
  other.BreakAt(record.keys[10].place.ms + 1);
  ReplayOn replay(other, record);
  EXPECT_EQ(RunChato(replay.platform), 255);
  EXPECT_LT(replay.seen.frames.size(), live_.frames.size());
}

// What the machine said goes with the record: watched on another computer
// (another name, folder and interpreter, or none), the replay shows the
// recorded computer's, word for word, and runs no program of its own.
TEST_F(ReplayTest, TheMachinesAnswersReplayWithTheRecordNotTheWatchersMachine) {
  vp.volume_label = Text<12>("VM");
  vp.current_directory = "/home/zeca";
  vp.environment["COMSPEC"] = "/bin/vol";
  vp.program = [](std::string_view, std::string_view) { return std::string("\r\n O volume e VM\r\n"); };
  vp.Line("Zeca");
  EveryRequiredTopicBut6();
  Computers('s');
  vp.Type("xnsk");
  vp.Line("dir");
  for (int i = 0; i < 6; ++i) vp.Line("sair");
  vp.Line("nao");
  vp.Type("x");
  const Record record = RecordLive();
  ASSERT_EQ(vp.programs_run.size(), 1u);
  EXPECT_FALSE(FrameShowing(vp, " O volume e VM").empty());

  VirtualPlatform other = Elsewhere();
  other.volume_label = Text<12>("OUTRO");
  other.current_directory = "/outro";
  ReplayOn replay(other, record);
  EXPECT_EQ(RunChato(replay.platform), 0);
  ExpectSameRun(live_, replay.seen);
  EXPECT_TRUE(other.programs_run.empty());
}

// A safety word given now holds over the record's for what touches the
// machine: the replay shows the recorded tantrum, the drives stay still.
TEST_F(ReplayTest, NodiskGivenNowKeepsTheDrivesStillUnderARecordMadeWithout) {
  vp.arguments = {};
  vp.Line("Zeca");
  EveryRequiredTopicBut6();
  Computers('s');
  vp.Type("xnn");
  vp.Type("x");
  const Record record = RecordLive();
  ASSERT_FALSE(vp.drive_queries.empty());

  VirtualPlatform other = Elsewhere();
  other.arguments = {"NoDisk"};
  ReplayOn replay(other, record);
  EXPECT_EQ(RunChato(replay.platform), 0);
  ExpectSameRun(live_, replay.seen);
  EXPECT_TRUE(other.drive_queries.empty());
}

// A player's outline: the record run ahead silently gives the chapters the
// live run named, at the same places, and its length; stopped at a moment,
// the screen of that moment (a link's poster).
TEST_F(ReplayTest, ASurveyGivesTheChaptersTheLengthAndTheScreenOfAMoment) {
  TypeTheWholeTour();
  Visitor visitor(vp, true);
  RecordingPlatform live(visitor, [this] { return vp.now_ms; });
  live.RecordInto();
  ASSERT_EQ(RunChato(live), 0);
  const Record record = *DecodeRecord(live.Writer()->Bytes()).record;
  std::vector<std::string> titles;
  for (const ReplayChapter& c : live.Chapters()) titles.push_back(c.title);
  ASSERT_GE(titles.size(), 14u);
  EXPECT_EQ(titles.front(), "O nome");
  EXPECT_EQ(titles[1], "Computadores");
  EXPECT_EQ((std::vector<std::string>(titles.end() - 3, titles.end())),
            (std::vector<std::string>{"Gostando?", "Os testes", "Fim"}));

  VirtualPlatform nowhere;
  RecordingPlatform survey(nowhere, [] { return std::uint64_t{0}; });
  survey.Survey(record);
  EXPECT_EQ(RunChato(survey), 0);
  EXPECT_EQ(survey.Chapters(), live.Chapters());
  EXPECT_EQ(survey.Place().ms, live.Place().ms);
  EXPECT_TRUE(nowhere.frames.empty());
  EXPECT_TRUE(nowhere.tones.empty());

  const std::uint64_t moment = live.Chapters()[3].ms + 1;
  const Screen* expected = nullptr;
  for (const auto& [at, screen] : visitor.seen.frames)
    if (at <= moment) expected = &screen;
  ASSERT_NE(expected, nullptr);
  RecordingPlatform poster(nowhere, [] { return std::uint64_t{0}; });
  poster.Survey(record, moment);
  EXPECT_EQ(RunChato(poster), 0);
  ASSERT_TRUE(poster.LastScreen());
  EXPECT_TRUE(SameScreen(*poster.LastScreen(), *expected)) << ScreenText(*poster.LastScreen());
}

// Twice as fast: the same screens and tones in the same order, in half the
// time; with an idle limit, the same again, the long waits for keys cut.
TEST_F(ReplayTest, FasterOrWithAnIdleLimitTheSameScreensInLessTime) {
  TypeTheWholeTour();
  const Record record = RecordLive();
  const std::uint64_t length = live_.frames.back().first;
  struct Case {
    std::uint32_t speed;
    std::uint64_t idle_ms;
  };
  for (const Case c : {Case{2, 0}, Case{1, 500}}) {
    SCOPED_TRACE(c.speed);
    VirtualPlatform other = Elsewhere();
    ReplayOn replay(other, record);
    replay.platform.SetSpeed(c.speed);
    replay.platform.SetIdleLimit(c.idle_ms);
    ASSERT_EQ(RunChato(replay.platform), 0);
    ExpectSameScreens(live_, replay.seen);
    std::vector<std::uint16_t> live_hz;
    std::vector<std::uint16_t> replayed_hz;
    for (const ToneEvent& t : live_.tones) live_hz.push_back(t.hz);
    for (const ToneEvent& t : replay.seen.tones) replayed_hz.push_back(t.hz);
    EXPECT_EQ(replayed_hz, live_hz);
    const std::uint64_t took = replay.seen.frames.back().first;
    if (c.speed == 2) {
      EXPECT_LE(took, length / 2);
      EXPECT_GE(took, length / 2 - length / 50);
    } else {
      EXPECT_LT(took, length);
    }
  }
}

// &t=: the program runs ahead without a sound or a frame to that moment;
// from there on it is the live run, shifted to start at once.
TEST_F(ReplayTest, AStartMomentShowsThatMomentsScreenThenPlaysOn) {
  TypeTheWholeTour();
  const Record record = RecordLive();
  ASSERT_GT(live_.frames.back().first, 120000u);
  for (const std::uint64_t start : {std::uint64_t{30000}, std::uint64_t{95000}, live_.frames[40].first}) {
    VirtualPlatform other = Elsewhere();
    ReplayOn replay(other, record, start);
    ASSERT_EQ(RunChato(replay.platform), 0);

    Seen expected;
    std::uint16_t sounding = 0;
    const Screen* showing = nullptr;
    for (const auto& [at, screen] : live_.frames)
      if (at < start)
        showing = &screen;
      else
        expected.frames.emplace_back(at - start, screen);
    if (showing) expected.frames.insert(expected.frames.begin(), {0, *showing});
    for (const ToneEvent& t : live_.tones)
      if (t.at_ms < start)
        sounding = t.hz;
      else
        expected.tones.push_back({t.at_ms - start, t.hz});
    if (sounding != 0) expected.tones.insert(expected.tones.begin(), {0, sounding});
    for (const std::uint64_t b : live_.beeps)
      if (b >= start) expected.beeps.push_back(b - start);
    SCOPED_TRACE(start);
    ExpectSameRun(expected, replay.seen);
  }
}

}  // namespace
}  // namespace chato::testing

namespace chato::testing {
namespace {

// The records people have been sent must keep replaying: each one in
// tests/data/records/ (a record's text or a link) replays here to the
// frames, tones and beeps its .expect file holds, in every build. A change
// that alters them fails this test; CHATO_WRITE_CORPUS=1 writes the
// expectations afresh, which is only right together with a new behaviour
// number and a new record of it (see tests/data/records/README.md).
// FNV-1a, over what a visitor sees and hears and when.
class Digest {
 public:
  void Add(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) Byte(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void Add(const Screen& s) {
    Add(static_cast<std::uint64_t>(s.Column()) << 16 | static_cast<std::uint64_t>(s.Row()) << 1 |
        (s.CursorVisible() ? 1 : 0));
    for (int r = 1; r <= Screen::kRows; ++r)
      for (int c = 1; c <= Screen::kColumns; ++c) {
        const Cell cell = s.At(c, r);
        Byte(cell.ch), Byte(cell.fg), Byte(cell.bg), Byte(cell.blink ? 1 : 0);
      }
  }
  std::string Hex() const {
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h_));
    return out;
  }

 private:
  void Byte(std::uint8_t b) { h_ = (h_ ^ b) * 0x100000001b3ull; }
  std::uint64_t h_ = 0xcbf29ce484222325ull;
};

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// What a replay of `text` gives on a platform that shares nothing with the
// one it was made on: another clock, another computer's name, no word, no
// interpreter.
std::string ReplayOutcome(const std::string& text) {
  std::uint32_t start = 0;
  const DecodedRecord decoded = DecodeRecordLink(text, &start);
  if (!decoded.record) return "refused " + decoded.error + "\n";
  VirtualPlatform other;
  other.SetTimeOfDay({3, 4, 5, 6});
  other.now_ms = 7 * 3600 * 1000 + 321;
  other.volume_label = Text<12>("OUTRO");
  other.current_directory = "/outro/lugar";
  ReplayOn replay(other, *decoded.record, std::uint64_t{start} * 1000);
  std::string failure;
  const int code = RunChato(replay.platform, &failure);
  Digest frames;
  Digest tones;
  Digest beeps;
  for (const auto& [at, screen] : replay.seen.frames) frames.Add(at), frames.Add(screen);
  for (const ToneEvent& t : replay.seen.tones) tones.Add(t.at_ms), tones.Add(t.hz);
  for (const std::uint64_t b : replay.seen.beeps) beeps.Add(b);
  std::ostringstream out;
  // A record that stops before the end leaves the program waiting for a
  // key no one types: the run ends there, as the test's platform ends it.
  out << "code " << code << (failure.find("the script lacks") != std::string::npos ? " waiting" : "") << "\n"
      << "frames " << replay.seen.frames.size() << " " << frames.Hex() << "\n"
      << "tones " << replay.seen.tones.size() << " " << tones.Hex() << "\n"
      << "beeps " << replay.seen.beeps.size() << " " << beeps.Hex() << "\n";
  if (!replay.seen.frames.empty()) out << "last screen\n" << ScreenText(replay.seen.frames.back().second);
  return out.str();
}

using RecordCorpus = ReplayTest;

TEST_F(RecordCorpus, EveryRecordKeptReplaysAsItDidWhenItWasMade) {
  const std::filesystem::path folder = CHATO_RECORD_CORPUS;
  const bool write = std::getenv("CHATO_WRITE_CORPUS") != nullptr;
  // Records as this build makes them join the corpus, once per behaviour
  // and format, on a computer with a name of its own: the whole tour, and
  // an opening that says the computer's name (then waits at the menu).
  if (write) {
    auto keep = [&folder, this](const Record& made, const std::string& what) {
      const std::filesystem::path file = folder / ("b" + std::to_string(made.behaviour) + "-format" +
                                                   std::to_string(made.format) + "-" + what + ".txt");
      if (!std::filesystem::exists(file)) std::ofstream(file, std::ios::binary) << text_ << "\n";
    };
    vp.volume_label = Text<12>("VM");
    TypeTheWholeTour();
    keep(RecordLive(), "tour");
    vp = VirtualPlatform();
    vp.volume_label = Text<12>("VM");
    vp.SetTimeOfDay(TimeOfDayWhere([](Generator g) { return g.Below(3) == 0; }));
    vp.Line("Zeca");
    vp.Type("sns");
    keep(RecordLive(1), "computer-name");
  }
  std::vector<std::filesystem::path> records;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == ".txt") records.push_back(entry.path());
  std::sort(records.begin(), records.end());
  ASSERT_GE(records.size(), 3u) << folder;
  for (const auto& record : records) {
    SCOPED_TRACE(record.filename().string());
    const std::string outcome = ReplayOutcome(Slurp(record.string()));
    std::filesystem::path expect = record;
    expect.replace_extension(".expect");
    if (write) {
      std::ofstream(expect, std::ios::binary) << outcome;
      continue;
    }
    EXPECT_EQ(outcome, Slurp(expect.string()));
  }
}

}  // namespace
}  // namespace chato::testing
