// The subtitles: the catalogue's reader and matcher, and the track the
// console writes beside the screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/catalogue.h"
#include "console/procedures.h"
#include "scene_test.h"

namespace chato::testing {
namespace {

// The order of these entries matters: the first test compares the kept ones in file order and
// picks one by index, so an entry added here has to be added to its list too. The header, the
// fuzzy entry and the one with an empty translation are there to be left out.
constexpr std::string_view kPo = R"po(# a comment
msgid ""
msgstr ""
"Content-Type: text/plain; charset=UTF-8\n"

#. a translator's comment
#: src/flow/opening.cpp
#, python-brace-format
msgid "E ai, {name}, vamos bater um papo."
msgstr "So, {name}, let's chat."

msgid "Digite \"SIM\" e "
"pronto"
msgstr "Type \"YES\" and "
"done"

#, python-brace-format
msgid "{name}... {name}..."
msgstr "{name}, {name}!"

#, python-brace-format
msgid "{a} e {b}"
msgstr "{b} before {a}"

#, python-brace-format
msgid "{name}!"
msgstr "{name}, really!"

#, fuzzy
msgid "Nao sei"
msgstr "I don't know"

msgid "Sem traducao"
msgstr ""
)po";

TEST(CatalogueTest, ReadsWhatGettextWouldUse) {
  const Catalogue c = Catalogue::FromPo(kPo);
  std::vector<std::string> originals;
  for (const auto& e : c.Entries()) originals.push_back(e.original);
  // No header, no fuzzy entry, no empty translation; continued strings joined.
  EXPECT_EQ(originals,
            (std::vector<std::string>{"E ai, {name}, vamos bater um papo.", "Digite \"SIM\" e pronto",
                                      "{name}... {name}...", "{a} e {b}", "{name}!"}));
  // Index 1 is the second entry kept, the one whose original and translation are each split over
  // two strings; the escaped quotes must come out as plain ones.
  EXPECT_EQ(c.Entries()[1].translation, "Type \"YES\" and done");
}

TEST(CatalogueTest, LinesFindTheirEntryWithThePlaceholdersFilled) {
  const Catalogue c = Catalogue::FromPo(kPo);
  struct Case {
    std::string line;
    // Empty when no entry matches the line.
    std::optional<std::string> translation;
  };
  // Placeholders are filled by name, not by position: "sal e pimenta" gives a = "sal" and b =
  // "pimenta", and the translation puts b first. For "Ze, Ca" the match cannot stop at the first
  // comma, since ", vamos bater um papo." has to follow the name.
  const Case cases[] = {
      {"E ai, Zeca, vamos bater um papo.", "So, Zeca, let's chat."},
      {"E ai, Ze, Ca, vamos bater um papo.", "So, Ze, Ca, let's chat."},  // a name with the pattern's comma
      {"Digite \"SIM\" e pronto", "Type \"YES\" and done"},
      {"Zeca... Zeca...", "Zeca, Zeca!"},
      {"sal e pimenta", "pimenta before sal"},
      // The entry whose words cover most of the line wins over "{name}!".
      {"E ai, Zeca!, vamos bater um papo.", "So, Zeca!, let's chat."},
      {"Zeca!", "Zeca, really!"},
      {"!", std::nullopt},  // a placeholder is never empty
      {"E ai, , vamos bater um papo.", std::nullopt},
      {"Nao sei", std::nullopt},  // fuzzy
      {"Sem traducao", std::nullopt},
      {"E ai, Zeca, vamos bater um papo", std::nullopt},  // the line must be whole
  };
  for (const Case& k : cases) EXPECT_EQ(c.Translate(k.line), k.translation) << k.line;
}

// Bytes of the screen's DOS code page come out as UTF-8, so A0 becomes "á". Spaces at the ends go,
// a run of them inside becomes one, and block graphics such as DB, DC and DF vanish along with the
// spaces around them.
TEST(CatalogueTest, CaptionTextIsTheLineAsRead) {
  EXPECT_EQ(CaptionText("  Comando ou nome-de-arquivo inv\xA0lido  "), "Comando ou nome-de-arquivo inválido");
  EXPECT_EQ(CaptionText("2 arquivo(s)              0 bytes"), "2 arquivo(s) 0 bytes");
  EXPECT_EQ(CaptionText("   VIVA O    \xDB\xDB\xDB \xDB  \xDB\xDB\xDC\xDF"), "VIVA O");
}

// An unknown language gives null, so the first check must be an ASSERT: the last one dereferences
// the result. That last one also quotes a real translation, which must change here when the
// catalogue's wording does.
TEST(CatalogueTest, TheBuiltInCataloguesAreThePoFiles) {
  ASSERT_NE(BuiltInCatalogue("en"), nullptr);
  EXPECT_EQ(BuiltInCatalogue("xx"), nullptr);
  EXPECT_NE(std::find(BuiltInLanguages().begin(), BuiltInLanguages().end(), "en"), BuiltInLanguages().end());
  EXPECT_EQ(
      BuiltInCatalogue("en")->Translate("E ai, Zeca, vamos bater um papo, que hoje e meu dia de folga."),
      "So, Zeca, let's have a chat: today is my day off.");
}

// The console's track: whole lines the program wrote, when each was done.
class CaptionTrackTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    captions_are_the_programs = false;
  }
  // Keeps the line as the console recorded it, without passing it through CaptionText, so the
  // tests see exactly what was joined and where it was cut.
  std::vector<std::pair<std::uint64_t, std::string>> Track() const {
    std::vector<std::pair<std::uint64_t, std::string>> out;
    for (const CaptionEvent& c : vp.captions) out.emplace_back(c.at_ms, c.line);
    return out;
  }
};

// The stamp is the time a line ends, not when its first piece was written. The first piece's pause
// of 2000 ms runs before the rest completes the line at 2000; the next pause of 1000 puts the
// second line at 3000. The bell character leaves no trace in the caption.
TEST_F(CaptionTrackTest, APieceAndItsRestAreOneLineEndedByItsLineEnd) {
  SayPart("Que lindo! ", 2000);
  Say("Minha CPU e toda emocao!", 1000);
  WriteText("\aE ai, ");
  WriteText("Zeca");
  WriteLine("!");
  EXPECT_EQ(Track(), (std::vector<std::pair<std::uint64_t, std::string>>{
                         {2000, "Que lindo! Minha CPU e toda emocao!"}, {3000, "E ai, Zeca!"}}));
}

TEST_F(CaptionTrackTest, AQuestionEndsItsLineWhenTheAnswerIsAwaited) {
  vp.Line("Zeca");
  vp.Type("s");
  // Moves the clock off zero, so that the expected stamps of 100 show the time was really read.
  Pause(100);
  LongText name;
  TypedAnswer("Qual o seu nome? ->", name, AnswerForm::Trimmed);  // the typing is the user's
  WriteText("Tem certeza? (S/N)");
  YesNoQuestion();
  MoveCursor(1, 10);
  WriteText("Escolha:");
  MoveCursor(1, 12);  // moving away ends the line
  WriteLine("F");     // one letter says nothing
  WriteLine("...");
  EXPECT_EQ(Track(), (std::vector<std::pair<std::uint64_t, std::string>>{
                         {100, "Qual o seu nome? ->"}, {100, "Tem certeza? (S/N)"}, {100, "Escolha:"}}));
  EXPECT_EQ(Rows(1, 2), (Lines{"Qual o seu nome? ->Zeca", "Tem certeza? (S/N)"}));  // the screen as ever
}

// The prompt has no line end of its own, yet it must stand as a separate caption: running the
// program closes it, or "Ok" would be joined to it. Nothing pauses here, so both stamps are 0.
TEST_F(CaptionTrackTest, AnotherProgramsOutputIsNoCaption) {
  vp.program = [](std::string_view, std::string_view) { return std::string(" O volume e XYZ\r\n"); };
  WriteText("/home/zeca>");
  RunProgram("/bin/sh", "/C VOL");
  WriteLine("Ok");
  EXPECT_EQ(Track(), (std::vector<std::pair<std::uint64_t, std::string>>{{0, "/home/zeca>"}, {0, "Ok"}}));
}

}  // namespace
}  // namespace chato::testing
