// --subtitles=en on a real terminal: the English line under the PC's 80x25,
// the PC's rows as they are without it, and a window with no row to spare
// told so once the terminal is given back.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "e2e_helpers.h"

namespace chato::testing {
namespace {

std::string PageLink() {
  std::string link = ReadFile(CHATO_PAGE_LINK);
  while (!link.empty() && link.back() == '\n') link.pop_back();
  return link;
}

// The PC's 25 rows, every cell's character and colours.
std::vector<std::string> PcRows(const PtySession& s) {
  std::vector<std::string> rows;
  for (int r = 0; r < Screen::kRows; ++r) {
    std::string row;
    for (int c = 0; c < Screen::kColumns; ++c) {
      const TermCell cell = s.CellAt(r, c);
      row += std::to_string(cell.ch) + "/" + std::to_string(cell.fg_rgb) + "/" + std::to_string(cell.bg_rgb) +
             (cell.blink ? "b " : " ");
    }
    rows.push_back(row);
  }
  return rows;
}

// The same recorded conversation (the page's link: a name, the menu, the
// alarm, the menu again) replayed with and without subtitles.
struct Replayed {
  std::set<std::string> captions;  // every caption row seen on the way
  std::vector<std::string> at_the_menu;
  std::string caption_at_the_menu;
};

enum class Asked { kNot, kByTheOption, kByTheLink };

Replayed ReplayTheLink(int rows, Asked subtitles) {
  std::vector<std::string> argv{kChato, "--mute", "--replay",
                                PageLink() + (subtitles == Asked::kByTheLink ? "&sub=en" : "")};
  if (subtitles == Asked::kByTheOption) argv.emplace_back("--subtitles=en");
  PtySession s(argv, rows, 80);
  Replayed run;
  auto note = [&] {
    if (rows > Screen::kRows) run.captions.insert(s.RowText(Screen::kRows));
  };
  EXPECT_TRUE(s.WaitFor([&] { return note(), s.Contains("TARADO"); })) << s.ScreenText();
  EXPECT_TRUE(s.WaitFor([&] { return note(), s.Contains("[0,1,2,3,4,5,6]?") && !s.Contains("TARADO"); }))
      << s.ScreenText();
  s.Drain();
  run.at_the_menu = PcRows(s);
  if (rows > Screen::kRows) run.caption_at_the_menu = s.RowText(Screen::kRows);
  EndWithABreak(s);
  return run;
}

TEST(SubtitlesEndToEnd, TheEnglishLineSitsUnderAScreenThatIsAsItWasWithout) {
  const Replayed with = ReplayTheLink(26, Asked::kByTheOption);
  const Replayed without = ReplayTheLink(26, Asked::kNot);
  EXPECT_EQ(with.at_the_menu, without.at_the_menu);
  EXPECT_EQ(without.captions, std::set<std::string>{""});
  // The lines written together read as one: the remark and the menu.
  EXPECT_EQ(
      with.caption_at_the_menu.find("Pick another subject, you pervert:  What do you want to talk about?"),
      0u)
      << with.caption_at_the_menu;
  auto seen = [&](std::string_view english) {
    return std::ranges::any_of(with.captions,
                               [&](const std::string& c) { return c.find(english) != std::string::npos; });
  };
  for (const char* english :
       {"Tell me your name, kiddo ->", "Rodolfo is a ridiculous name, no doubt about it.",
        "Is that a shampoo or a cough syrup?", "So, Rodolfo, let's have a chat", "PERVERT!!!"})
    EXPECT_TRUE(seen(english)) << english << " not among:\n" << ::testing::PrintToString(with.captions);
}

// A link shared with "&sub=en" opens with the captions on, as in the page.
TEST(SubtitlesEndToEnd, ALinkSharedWithSubtitlesOpensWithThem) {
  const Replayed by_link = ReplayTheLink(26, Asked::kByTheLink);
  EXPECT_EQ(by_link.caption_at_the_menu.find("Pick another subject, you pervert:"), 0u)
      << by_link.caption_at_the_menu;
}

TEST(SubtitlesEndToEnd, AWindowWithNoRowToSpareShowsNoneAndSaysSoAfterwards) {
  PtySession s({kChato, "--mute", "--subtitles=en"}, 25, 80);
  ASSERT_TRUE(s.WaitForText("Me diga qual e o seu nome, meu filho ->")) << s.ScreenText();
  EXPECT_FALSE(s.Contains("kiddo"));
  EndWithABreak(s);
  const std::string& out = s.Output();
  const std::size_t said =
      out.find("as legendas precisam de um terminal com pelo menos 26 linhas; este tinha 25");
  ASSERT_NE(said, std::string::npos) << out;
  EXPECT_EQ(out.find("as legendas precisam", said + 1), std::string::npos);  // once
}

}  // namespace
}  // namespace chato::testing
