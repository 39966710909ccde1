// The fixture every scene test uses: a fresh virtual platform, a fresh
// console and a fresh ChatState.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "chat/chat_state.h"
#include "console/catalogue.h"
#include "console/console.h"
#include "virtual_platform.h"

namespace chato::testing {

using Lines = std::vector<std::string>;

// The user every scene talks to, unless a test types a name of its own.
inline constexpr std::string_view kUserName = "Zeca";

// The last `n` of these rows; all of them when there are fewer, so that a
// missing frame fails the comparison instead of reading past the start.
inline Lines LastRows(const Lines& rows, std::size_t n) {
  return Lines(rows.end() - static_cast<long>(std::min(n, rows.size())), rows.end());
}

// The first row (1-based) of the screen that contains `text`; 0 when none does.
inline int RowContaining(const Screen& screen, std::string_view text) {
  for (int r = 1; r <= 25; ++r)
    if (Row(screen, r).find(text) != std::string::npos) return r;
  return 0;
}

class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vp = VirtualPlatform();
    AttachConsole(vp);
    chat = ChatState{};
    NormalColours();
    ClearScreen();
  }

  // Every line the program wrote has its subtitle: a text added to a scene
  // without its entry in po/en.po fails the test that writes it.
  void TearDown() override {
    if (!captions_are_the_programs) return;
    const Catalogue* english = BuiltInCatalogue("en");
    ASSERT_NE(english, nullptr);
    for (const CaptionEvent& caption : vp.captions) {
      const std::string text = CaptionText(caption.line);
      EXPECT_NE(english->Find(text), nullptr)
          << "no entry in po/en.po for the line written at " << caption.at_ms << " ms:\n"
          << text;
      if (const char* dump = std::getenv("CHATO_MISSING_CAPTIONS"); dump && !english->Find(text))
        std::ofstream(dump, std::ios::app) << text << "\n";
    }
  }

  // A scene that draws without re-seeding continues from the last seeding:
  // make that a re-seed at a time of day, or at one that makes `draws` come out.
  void SeedAt(TimeOfDay t) {
    vp.SetTimeOfDay(t);
    ReseedFromClock();
  }
  void SeedWhere(const std::function<bool(Generator)>& draws) { SeedAt(TimeOfDayWhere(draws)); }

  // Runs a procedure that is expected to end the program; returns the code.
  template <typename F>
  int ExitCodeOf(F&& f) {
    try {
      f();
    } catch (const ProgramExit& e) {
      return e.code;
    }
    ADD_FAILURE() << "the program did not end; the screen:\n" << ScreenText();
    return -1;
  }

  // Tone events that actually change what sounds, between two times.
  std::vector<ToneEvent> TonesBetween(std::uint64_t from, std::uint64_t to) const {
    std::vector<ToneEvent> out;
    for (const ToneEvent& e : vp.tones)
      if (e.at_ms >= from && e.at_ms < to) out.push_back(e);
    return out;
  }

  VirtualPlatform vp;
  // Off in the tests of the console itself, which write texts of their own.
  bool captions_are_the_programs = true;
};

// A scene in mid-conversation: the opening has named the user.
class ConversationTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    chat.UserName = kUserName;
  }
};

// A scene fixture run once for each case of a table: TEST_P over
// CasesOf<TheFixture, Case>, with INSTANTIATE_TEST_SUITE_P listing the cases.
template <typename Fixture, typename Case>
class CasesOf : public Fixture, public ::testing::WithParamInterface<Case> {};

// Names a case that is a random draw by its value: ".../Draw3".
template <typename Draw>
std::string DrawName(const ::testing::TestParamInfo<Draw>& info) {
  return "Draw" + std::to_string(info.param);
}

}  // namespace chato::testing
