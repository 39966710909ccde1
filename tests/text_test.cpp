/*
 * Checks that the fixed-capacity Text cuts off what does not fit instead of failing, and that
 * copies are independent.
 */
#include "console/text.h"

#include <gtest/gtest.h>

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
