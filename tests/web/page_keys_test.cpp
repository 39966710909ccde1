// The page's keyboard: browser events, as the browser names them, to the
// PC's keys, and which of them the page takes from the browser.
#include "platform/web/page_keys.h"

#include <gtest/gtest.h>

#include <string>

#include "console/pc_facts.h"

namespace chato {
namespace {

std::string Drain(PageKeys& page) {
  std::string keys;
  while (page.KeyWaiting()) keys.push_back(static_cast<char>(page.TakeKey()));
  return keys;
}

std::string Two(std::uint8_t scan) { return std::string{'\0', static_cast<char>(scan)}; }

TEST(PageKeys, KeyDownsToPcKeys) {
  using K = PageKeys;
  const struct {
    const char* key;
    unsigned modifiers;
    std::string keys;
    bool taken;
  } cases[] = {
      {"a", 0, "a", true},
      {"A", 0, "A", true},
      {" ", 0, " ", true},  // Space is the program's, wherever the focus is
      {"\xc3\xa9", 0, "\x82", true},
      {"\xc5\x82", 0, "l", true},     // ł, spelled
      {"\xe2\x82\xac", 0, "", true},  // the euro sign: no key, and not the field's either
      {"Enter", 0, "\r", true},
      {"Backspace", 0, "\b", true},
      {"Escape", 0, "\x1b", true},
      {"Tab", 0, "", false},  // the way to the buttons
      {"ArrowLeft", 0, Two(pc::kLeft), true},
      {"ArrowUp", 0, Two(pc::kUp), true},
      {"Delete", 0, Two(pc::kDelete), true},
      {"F1", 0, Two(pc::kF1), true},
      {"F10", 0, Two(pc::FunctionKey(10)), true},
      {"F11", 0, Two(pc::kF11), false},  // the program's and the browser's
      {"F5", 0, Two(pc::kF5), false},
      {"F12", 0, Two(pc::kF12), false},
      {"Shift", 0, "", false},
      {"CapsLock", 0, "", false},
      {"AudioVolumeUp", 0, "", false},
      {"a", K::kCtrl, "\x01", true},  // the line editor's Ctrl+A
      {"S", K::kCtrl, "\x13", true},
      {"d", K::kCtrl, "\x04", true},
      {"f", K::kCtrl, "\x06", true},
      {"h", K::kCtrl, "\b", true},
      {"m", K::kCtrl, "\r", true},
      {"r", K::kCtrl, "\x12", false},  // reaches the program, still reloads
      {"t", K::kCtrl, "\x14", false},
      {"v", K::kCtrl, "", false},  // the paste comes as text
      {"1", K::kCtrl, "", false},
      {"ArrowLeft", K::kCtrl, "", false},
      {"a", K::kAlt, "", false},
      {"@", K::kCtrl | K::kAlt, "", false},  // AltGr: the field gets the character
      {"a", K::kMeta, "", false},
      {"Dead", 0, "", false},
      {"Unidentified", 0, "", false},  // a phone's keyboard: the text comes through the field
      {"Process", 0, "", false},
      {"e", K::kComposing, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.key << " " << c.modifiers);
    PageKeys page;
    EXPECT_EQ(page.KeyDown(c.key, c.modifiers), c.taken);
    EXPECT_EQ(Drain(page), c.keys);
    EXPECT_FALSE(page.BreakRequested());
  }
}

// The browser's own keys in each state of the page: at the switch none of
// them switches the computer on (only what types does); while the program
// runs the page never takes them, though a key the PC had still reaches
// the program. After the end the page takes no key at all.
TEST(PageKeys, TheBrowsersKeysStayTheBrowsersInEveryState) {
  using K = PageKeys;
  const struct {
    const char* key;
    unsigned modifiers;
    std::string keys;  // what the program gets while it runs
  } browsers[] = {
      {"F5", 0, Two(pc::kF5)},  // reload
      {"F11", 0, Two(pc::kF11)},     {"F12", 0, Two(pc::kF12)},
      {"r", K::kCtrl, "\x12"},       {"R", K::kCtrl, "\x12"},  // with Shift: reload past the cache
      {"l", K::kCtrl, "\x0c"},                                 // the address bar
      {"t", K::kCtrl, "\x14"},       {"T", K::kCtrl, "\x14"},  // the tab closed last, again
      {"w", K::kCtrl, "\x17"},       {"n", K::kCtrl, "\x0e"},
      {"+", K::kCtrl, ""},           {"=", K::kCtrl, ""},
      {"-", K::kCtrl, ""},           {"0", K::kCtrl, ""},
      {"r", K::kMeta, ""},  // a Mac's forms
      {"l", K::kMeta, ""},           {"t", K::kMeta, ""},
      {"w", K::kMeta, ""},           {"+", K::kMeta, ""},
      {"0", K::kMeta, ""},           {"f", K::kCtrl | K::kMeta, ""},  // a Mac's full screen
      {"i", K::kAlt | K::kMeta, ""},                                  // and its tools
  };
  for (const auto& c : browsers) {
    SCOPED_TRACE(::testing::Message() << c.key << " " << c.modifiers);
    EXPECT_FALSE(PageKeys::SwitchesOn(c.key, c.modifiers));
    PageKeys page;
    EXPECT_FALSE(page.KeyDown(c.key, c.modifiers));
    EXPECT_EQ(Drain(page), c.keys);
  }
  // At the switch, what types switches on; every other key is the browser's.
  const std::pair<const char*, bool> at_the_switch[] = {
      {"a", true},          {"Z", true},         {" ", true},     {"\xc3\xa9", true},      {"Enter", true},
      {"Escape", true},     {"Backspace", true}, {"Tab", false},  {"Shift", false},        {"F1", false},
      {"ArrowDown", false}, {"PageDown", false}, {"Dead", false}, {"Unidentified", false}, {"", false},
  };
  for (const auto& [key, on] : at_the_switch) EXPECT_EQ(PageKeys::SwitchesOn(key, 0), on) << key;
  for (const unsigned modifiers : {K::kCtrl, K::kAlt, K::kMeta, K::kComposing})
    EXPECT_FALSE(PageKeys::SwitchesOn("a", modifiers)) << modifiers;
}

TEST(PageKeys, CtrlCAndTheBreakKeyAreABreakNeverAKey) {
  const std::pair<const char*, unsigned> breaks[] = {
      {"c", PageKeys::kCtrl}, {"C", PageKeys::kCtrl}, {"Break", 0}, {"Cancel", PageKeys::kCtrl}};
  for (const auto& [key, modifiers] : breaks) {
    PageKeys page;
    EXPECT_TRUE(page.KeyDown(key, modifiers)) << key;
    EXPECT_TRUE(page.BreakRequested()) << key;
    EXPECT_FALSE(page.KeyWaiting()) << key;
    page.Forget();
    EXPECT_FALSE(page.BreakRequested());
  }
}

TEST(PageKeys, PastedTextIsTypedWithItsLineEndsAsEnter) {
  PageKeys page;
  page.Paste("Ana\r\nMaria\rZ\n\tx\x1b\x07y");
  EXPECT_EQ(Drain(page), "Ana\rMaria\rZ\r\txy");  // other controls are no keys
  page.Paste("\r\n\n");
  EXPECT_EQ(Drain(page), "\r\r");
}

// What a phone's keyboard or an input method does to the typing field: a
// word corrected as a whole, an accent added to the letter typed, a
// character the code page lacks taken back.
TEST(PageKeys, TheTypingFieldsChangesAsBackspacesAndText) {
  const struct {
    const char* before;
    const char* after;
    std::string keys;
  } cases[] = {
      {"", "Ana", "Ana"},
      {"Ana", "Ana ", " "},
      {"teh", "the ", "\b\bhe "},
      {"Jose", "Jos\xc3\xa9", "\b\x82"},
      {"Jose", "Jose\xcc\x81", "\b\x82"},  // the accent added: the letter typed again with it
      {"Jose\xcc\x81", "Jose", "\be"},     // and taken back
      {"a\xc5\x93", "a", "\b\b"},          // œ made two keys: two Backspaces
      {"a\xf0\x9f\x98\x80", "a", ""},      // the emoji made none
      {"\xc3\xa9", "\xc3\xa8", "\b\x8a"},  // é to è: they part inside the character
      {"Ana", "", "\b\b\b"},
      {"x", "x\n", "\r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.before << " -> " << c.after);
    PageKeys page;
    page.FieldChanged(c.before, c.after);
    EXPECT_EQ(Drain(page), c.keys);
  }
}

TEST(PageKeys, TheFieldsOwnEditsThatAreKeys) {
  PageKeys page;
  EXPECT_TRUE(page.FieldEdit("deleteContentBackward", true));  // nothing there to erase: the key itself
  EXPECT_FALSE(page.FieldEdit("deleteContentBackward", false));
  EXPECT_TRUE(page.FieldEdit("insertLineBreak", false));
  EXPECT_TRUE(page.FieldEdit("insertParagraph", true));
  EXPECT_FALSE(page.FieldEdit("insertText", true));
  EXPECT_EQ(Drain(page), "\b\r\r");
}

// However much is typed ahead, the queue stops at its limit, and never
// with half of a two-part key.
TEST(PageKeys, TheQueueIsBoundedAndKeepsTwoPartKeysWhole) {
  PageKeys page;
  page.Paste(std::string(PageKeys::kQueueLimit - 1, 'x'));
  page.KeyDown("ArrowLeft", 0);
  page.Paste("\xc5\x93");  // two keys: neither fits
  page.KeyDown("y", 0);
  std::string keys = Drain(page);
  EXPECT_EQ(keys, std::string(PageKeys::kQueueLimit - 1, 'x') + "y");
  EXPECT_EQ(page.Taken(), PageKeys::kQueueLimit);
}

}  // namespace
}  // namespace chato
