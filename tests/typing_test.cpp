// One answer for every typed character, whichever edition reads it: the
// same table through the terminal's key decoder and through the page's
// keyboard, by each of the ways the page gets text.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <string_view>

#include "console/utf8.h"
#include "platform/terminal/key_decoder.h"
#include "platform/web/page_keys.h"

namespace chato {
namespace {

struct Typed {
  std::string_view text;  // UTF-8, as typed
  std::string keys;       // the PC's keys
};
const Typed kTyped[] = {
    {"Ana", "Ana"},
    {"Jos\xc3\xa9", "Jos\x82"},   // é as one character
    {"Jose\xcc\x81", "Jos\x82"},  // e and a combining acute: é all the same
    {"Joa\xcc\x83o", "Jo\xc6o"},  // a and a combining tilde: ã
    {"Conceic\xcc\xa7"
     "a\xcc\x83o",
     "Concei\x87\xc6o"},
    {"\xc5\x81od\xc5\xba", "Lodz"},            // Łodź: letters the code page lacks, spelled
    {"\xc5\x81odz\xcc\x81", "Lodz"},           // its ź decomposed: an accent the z cannot take
    {"Ana\xf0\x9f\x98\x80", "Ana"},            // an emoji: no key
    {"5\xe2\x82\xac", "5"},                    // the euro sign: no key
    {"\xc5\x93uf", "oeuf"},                    // the oe ligature as its letters
    {"Nguy\xe1\xbb\x85n", "Nguy\x88n"},        // ễ: the circumflex the code page has
    {"\xef\xbc\xa1na", "Ana"},                 // a full-width letter
    {"\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd", ""},  // Cyrillic: no letters the PC has
    {"\xcc\x81"
     "a",
     "a"},                          // an accent with no letter before it
    {"e\xcc\x82\xcc\x81", "\x88"},  // ê takes no second accent, and stays
    {"\xc3\xa7\xc3\xa3o \xc3\x81\xc3\x91", "\x87\xc6o \xb5\xa5"},
};

std::string Keys(const std::deque<std::uint8_t>& keys) { return {keys.begin(), keys.end()}; }

std::string ThroughTheTerminal(std::string_view text) {
  KeyDecoder decoder;
  std::deque<std::uint8_t> keys;
  decoder.Feed(text, keys);
  decoder.Timeout(keys);
  return Keys(keys);
}

std::string Drain(PageKeys& page) {
  std::string keys;
  while (page.KeyWaiting()) keys.push_back(static_cast<char>(page.TakeKey()));
  return keys;
}

// A key for each character, as a keyboard's keydowns name them.
std::string KeyByKey(std::string_view text) {
  PageKeys page;
  while (!text.empty()) {
    const Utf8Read read = ReadUtf8(text);
    page.KeyDown(text.substr(0, read.length), 0);
    text.remove_prefix(read.length);
  }
  return Drain(page);
}

std::string Pasted(std::string_view text) {
  PageKeys page;
  page.Paste(text);
  return Drain(page);
}

// Into the typing field a character at a time, as a phone's keyboard puts
// it: an accent added to a letter comes as a Backspace and the letter
// with it, so what counts is the line the keys leave.
std::string ThroughTheField(std::string_view text) {
  PageKeys page;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t next = at + ReadUtf8(text.substr(at)).length;
    page.FieldChanged(text.substr(0, at), text.substr(0, next));
    at = next;
  }
  std::string line;
  for (char key : Drain(page)) {
    if (key != '\b') {
      line.push_back(key);
    } else if (!line.empty()) {
      line.pop_back();
    }
  }
  return line;
}

TEST(Typing, EveryCharacterGivesTheSameKeysInBothEditions) {
  for (const Typed& t : kTyped) {
    SCOPED_TRACE(::testing::PrintToString(std::string(t.text)));
    EXPECT_EQ(ThroughTheTerminal(t.text), t.keys) << "the terminal";
    EXPECT_EQ(KeyByKey(t.text), t.keys) << "the page, key by key";
    EXPECT_EQ(Pasted(t.text), t.keys) << "the page, pasted";
    EXPECT_EQ(ThroughTheField(t.text), t.keys) << "the page, through the typing field";
  }
}

// An accent joins only a letter still waiting: one the program has read
// stays as it was read, and the accent is dropped.
TEST(Typing, AnAccentJoinsOnlyALetterNotYetRead) {
  KeyDecoder decoder;
  std::deque<std::uint8_t> keys;
  decoder.Feed("e", keys);
  keys.clear();  // the program read it
  decoder.Feed("\xcc\x81", keys);
  EXPECT_EQ(Keys(keys), "");

  // Nor across a key that is no character.
  decoder.Feed("e\x1b[D\xcc\x81", keys);
  EXPECT_EQ(Keys(keys), std::string("e\0K", 3));

  PageKeys page;
  page.KeyDown("e", 0);
  page.KeyDown("ArrowLeft", 0);
  page.Paste("\xcc\x81");
  EXPECT_EQ(Drain(page), std::string("e\0K", 3));
}

}  // namespace
}  // namespace chato
