#include "console/text.h"

#include <gtest/gtest.h>

#include <string_view>

#include "console/printable.h"

namespace chato {
namespace {

TEST(Text, KeepsTheFirstCharactersOfALongerText) {
  Text<5> t("abcdefgh");
  EXPECT_EQ(t.view(), "abcde");
  t.Append("xyz");
  EXPECT_EQ(t.view(), "abcde");
  Text<18> name = Text<255>("1234567890123456789012345");
  EXPECT_EQ(name.size(), 18u);
  Text<3> small;
  small.Push('a');
  // Only two places are left, so "d" is dropped, and then the 'e' too.
  small.Append("bcd");
  small.Push('e');
  EXPECT_EQ(small, "abc");
  small.PopBack();
  EXPECT_EQ(small, "ab");
}

TEST(Text, IsSmallAndValueLike) {
  // One byte on top of the capacity.
  static_assert(sizeof(Text<18>) == 19);
  static_assert(sizeof(Text<255>) == 256);
  Text<10> a("hello");
  Text<10> b = a;
  b.Push('!');
  EXPECT_EQ(a, "hello");
  EXPECT_EQ(b, "hello!");
  EXPECT_FALSE(a == "Hello");  // exact, case-sensitive
}

}  // namespace
}  // namespace chato

// Text from outside shown back in a message: nothing in it reaches the
// user's terminal as a control, and a long one is cut where it says so.
TEST(Printable, ShowsOnlyPrintableAsciiAndCutsWhereItSays) {
  const struct {
    std::string_view text;
    std::size_t most;
    std::string_view shown;
  } cases[] = {
      {"--blink=soft", 120, "--blink=soft"},
      {"\x1b]0;owned\x07", 120, "\\x1B]0;owned\\x07"},
      {"a\\x1B", 120, "a\\x5Cx1B"},  // a backslash cannot pass for an escape
      {"\xc2\x9b"
       "2J",
       120, "\\xC2\\x9B2J"},  // a C1 control, in UTF-8 or alone
      {"\x7f", 120, "\\x7F"},
      {"abcdef", 4, "abcd..."},
      {"abcd", 4, "abcd"},
  };
  for (const auto& c : cases) EXPECT_EQ(chato::Printable(c.text, c.most), c.shown) << c.text;
}
