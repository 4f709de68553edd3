#include "base/text.h"

#include <gtest/gtest.h>

namespace {

TEST(TextHelpers, TrimAndCaseAreAscii) {
  std::string t = " \t\v\f\r\nab c \xa0\n ";
  EXPECT_EQ(trim_trailing(t), " \t\v\f\r\nab c \xa0");
  EXPECT_EQ(trim_leading(t), "ab c \xa0");
  std::string white = " \t ";
  EXPECT_EQ(trim_trailing(white), "");
  white = "\n\n";
  EXPECT_EQ(trim_leading(white), "");
  EXPECT_EQ(upper_cased("abz{`@\xe9xyz"), "ABZ{`@\xe9XYZ");
  EXPECT_TRUE(equal_ignoring_case("Fido.Ecu", "FIDO.ECU"));
  EXPECT_FALSE(equal_ignoring_case("\xe9", "\xc9"));
  EXPECT_FALSE(equal_ignoring_case("AB", "AB "));
}

// A record's tag or a list's description may hold any byte; what reaches
// the terminal holds no control byte.
TEST(TextHelpers, ShownTextHoldsNoControlBytes) {
  struct Case {
    const char* name;
    std::string text;
    std::string shown;
  } cases[] = {
      {"plain", "FIDONET.ECU", "FIDONET.ECU"},
      {"tab as a space", "A\tB", "A B"},
      {"escape sequence", "\x1b[2JX", "?[2JX"},
      {"bell, CR, LF and DEL", "\a\r\n\x7f", "????"},
      {"NUL", std::string("A\0B", 3), "A?B"},
      {"high bytes kept", "\x80\xe9\xff", "\x80\xe9\xff"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shown(c.text), c.shown) << c.name;
  }
}

}  // namespace
