#include "base/text.h"

#include <gtest/gtest.h>

#include "base/code_page.h"
#include "report.h"
#include "test_util.h"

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

// What the console shows of a file's text: no control byte; the code page
// as UTF-8 where the console speaks it, else the bytes as they are but
// 0x80 to 0x9F, which an 8-bit terminal takes as controls.
TEST(TextHelpers, TheConsoleShowsTheCodePage) {
  struct Case {
    const char* name;
    std::string text;
    std::string utf8;
    std::string eight_bit;
  } cases[] = {
      {"plain", "FIDONET.ECU", "FIDONET.ECU", "FIDONET.ECU"},
      {"controls", "A\tB\x1b\x7f", "A B??", "A B??"},
      {"accented letters", "caf\x82 \x80\x9a", "caf\xc3\xa9 \xc3\x87\xc3\x9c",
       "caf? ??"},
      {"above 0x9F", "\xe1\xcd\xb0\xe0",
       "\xc3\x9f\xe2\x95\x90\xe2\x96\x91\xce\xb1", "\xe1\xcd\xb0\xe0"},
      {"the cent sign", "\x9b", "\xc2\xa2", "?"},
      {"stretches between",
       "\x01"
       "AB\x82"
       "CD\t\t",
       "?AB\xc3\xa9"
       "CD  ",
       "?AB?CD  "},
  };
  for (const Case& c : cases) {
    {
      ConsoleCharset charset(true);
      EXPECT_EQ(report::for_console(c.text), c.utf8) << c.name;
    }
    ConsoleCharset charset(false);
    EXPECT_EQ(report::for_console(c.text), c.eight_bit) << c.name;
  }
}

// Names and typed values are the system's bytes: only what a terminal
// takes for a control is changed, never the code page converted.
TEST(TextHelpers, TheConsoleShowsNamesWithoutControls) {
  struct Case {
    const char* name;
    std::string text;
    std::string utf8;
    std::string eight_bit;
  } cases[] = {
      {"plain", "/srv/lora/SYSMSG.DAT", "/srv/lora/SYSMSG.DAT",
       "/srv/lora/SYSMSG.DAT"},
      {"a tab, an escape, a newline, DEL", "A\tB\x1b[2J\n\x7f", "A B?[2J??",
       "A B?[2J??"},
      {"UTF-8 letters, not the code page", "Caf\xc3\xa9 \xe2\x82\xac",
       "Caf\xc3\xa9 \xe2\x82\xac", "Caf\xc3\xa9 \xe2?\xac"},
      {"a lone 0x9B, the 8-bit escape",
       "A\x9b"
       "2J",
       "A?2J", "A?2J"},
      {"U+009B in UTF-8",
       "A\xc2\x9b"
       "2J",
       "A?2J", "A\xc2?2J"},
      {"bytes that are no UTF-8", "\xe9t\xe9 \xff", "?t? ?", "\xe9t\xe9 \xff"},
      {"a sequence cut short", "A\xe2\x82", "A??", "A\xe2?"},
  };
  for (const Case& c : cases) {
    {
      ConsoleCharset charset(true);
      EXPECT_EQ(report::name_for_console(c.text), c.utf8) << c.name;
    }
    ConsoleCharset charset(false);
    EXPECT_EQ(report::name_for_console(c.text), c.eight_bit) << c.name;
  }
}

// Typed texts into the code page: ASCII as it is, each character to its
// byte, and a character the code page lacks or a text that is no UTF-8
// refused.
// A path is cut after its last folder separator: the slash everywhere;
// the backslash and a drive's colon only where the system says so
// (Windows), elsewhere they are characters of the name.
TEST(TextHelpers, SplitPathCutsAfterTheSystemsSeparators) {
  bool windows = kFolderSeparators.find('\\') != std::string_view::npos;
  struct Case {
    const char* name;
    const char* path;
    const char* posix_folder;
    const char* windows_folder;
  } cases[] = {
      {"a bare name", "SYSMSG.DAT", "", ""},
      {"an absolute name", "/bbs/lora/SYSMSG.DAT", "/bbs/lora/", "/bbs/lora/"},
      {"a folder alone", "/bbs/", "/bbs/", "/bbs/"},
      {"a dot in the folder", "bbs.v2/SYSMSG", "bbs.v2/", "bbs.v2/"},
      {"backslashes", "D:\\LORA\\SYSMSG.DAT", "", "D:\\LORA\\"},
      {"a drive", "D:SYSMSG.DAT", "", "D:"},
      {"both slashes", "D:\\bbs/lora\\SYSMSG.DAT", "D:\\bbs/",
       "D:\\bbs/lora\\"},
  };
  for (const Case& c : cases) {
    std::string_view path = c.path;
    std::string_view folder = windows ? c.windows_folder : c.posix_folder;
    PathParts parts = split_path(path);
    EXPECT_EQ(parts.folder, folder) << c.name;
    EXPECT_EQ(parts.name, path.substr(folder.size())) << c.name;
  }
}

TEST(TextHelpers, Utf8IntoTheCodePage) {
  struct Case {
    const char* name;
    std::string utf8;
    Cp437Result result;
    std::string cp437;
    std::string lacking;
  } cases[] = {
      {"ASCII with controls", "A\tb\x01", Cp437Result::kConverted, "A\tb\x01",
       ""},
      {"letters and lines", "\xc3\xa9\xc3\x9f\xe2\x95\x90\xc2\xa3",
       Cp437Result::kConverted, "\x82\xe1\xcd\x9c", ""},
      {"a snowman",
       "a\xe2\x98\x83"
       "b\xe2\x82\xac",
       Cp437Result::kLacking, "", "\xe2\x98\x83"},
      {"Latin-1 bytes", "caf\xe9", Cp437Result::kNotUtf8, "", ""},
      {"cut short", "\xc3", Cp437Result::kNotUtf8, "", ""},
      {"overlong", "\xc0\xaf", Cp437Result::kNotUtf8, "", ""},
  };
  for (const Case& c : cases) {
    std::string cp437 = "x", lacking = "y";
    EXPECT_EQ(utf8_to_cp437(c.utf8, &cp437, &lacking), c.result) << c.name;
    EXPECT_EQ(cp437, c.cp437) << c.name;
    EXPECT_EQ(lacking, c.lacking) << c.name;
  }
}

}  // namespace
