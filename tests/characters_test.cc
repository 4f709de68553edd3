// Text between the board's code page 437 and the operator's UTF-8
// terminal, end to end: typed texts converted into the records, texts of
// the files shown converted, and UTF-8 lists converted before they are
// read.  Each runs the built binary on the demo board.  What needs a
// locale (LC_ALL) other than UTF-8 is in characters_posix_test.cc.
#include "characters.h"

#include <gtest/gtest.h>

#include "test_util.h"

namespace {

// Typed texts are written in the board's code page in a UTF-8 locale (on
// Windows, whose command line is UTF-16, always); what cannot be written is
// refused before anything changes.  "€" used to be written as its UTF-8
// bytes, which the board shows as three odd characters.  The same under
// the C locale, and bytes that are not UTF-8, are in
// characters_posix_test.cc.
TEST(Characters, TypedTextsTakeTheBoardsCodePage) {
  for (const TypedText& c : typed_texts()) {
    if (c.not_utf8) {
      continue;
    }
    SCOPED_TRACE(c.name);
    TempDir dir;
    copy_demo_board(dir);
    std::string before = read_file(dir.file("SYSMSG.DAT"));
    RunResult r = run_binary_in_locale(
        dir.path(), {"-cSYSMSG.DAT", "-aHOLYSMOKE", "-u" + c.typed, "-f"}, "y",
        "C.UTF-8");
    std::string after = read_file(dir.file("SYSMSG.DAT"));
    if (c.refused) {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.errors, c.in_utf8);
      EXPECT_EQ(after, before);
      continue;
    }
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(field_of(after, kHolysmoke, 70), c.in_utf8);
  }
}

// The files' texts shown on a UTF-8 terminal: 0x82 is "é", 0x9B "¢", 0xE1
// "ß", and the columns stay aligned by characters, not bytes.  0x9B used
// to reach the terminal raw, which an 8-bit terminal reads as CSI.  (Under
// the C locale: characters_posix_test.cc.)
TEST(Characters, FileTextsAreShownInUtf8Aligned) {
  TempDir dir;
  copy_demo_board(dir);
  std::string dat = read_file(dir.file("SYSMSG.DAT"));
  put(&dat, kHolysmoke + 171, std::string("HOLY\x82\x9b\xe1") + '\0');
  put(&dat, kHolysmoke, std::string("Caf\x82 \x9b \xe1!!!!") + '\0');
  write_file(dir.file("SYSMSG.DAT"), dat);
  RunResult utf8 =
      run_binary_in_locale(dir.path(), {"-cSYSMSG.DAT", "-l"}, "", "C.UTF-8");
  EXPECT_EQ(utf8.status, 0) << utf8.errors;
  std::string line = "    4 HOLY\xc3\xa9\xc2\xa2\xc3\x9f" +
                     std::string(14, ' ') +
                     "Echo     *.MSG  - - ----      0     0 -            "
                     "Caf\xc3\xa9 \xc2\xa2 \xc3\x9f!!!!\n";
  EXPECT_NE(utf8.output.find(line), std::string::npos) << utf8.output;

  // The preview shows the same texts in UTF-8.
  RunResult preview = run_binary_in_locale(
      dir.path(),
      {"-cSYSMSG.DAT", "-a", "holy\xc3\xa9\xc2\xa2\xc3\x9f", "-q", "-n"}, "",
      "C.UTF-8");
  EXPECT_EQ(preview.status, 0) << preview.errors;
  EXPECT_NE(preview.output.find("\nHOLY\xc3\xa9\xc2\xa2\xc3\x9f (area 4)\n"
                                "  QWK tag: \"\" -> \"HOLY\xc3\xa9\xc2\xa2"
                                "\xc3\x9f\"\n"),
            std::string::npos)
      << preview.output;
}

// A list published as UTF-8 is converted to the board's code page, with
// "?" for what the code page lacks, and says so; a list in code page 437
// is never taken for UTF-8.
TEST(Characters, Utf8ListsAreConvertedAndCodePageListsAreNot) {
  struct Case {
    const char* name;
    std::string list;
    std::string written;  // HOLYSMOKE's description
    std::string notice;
  } cases[] = {
      {"UTF-8",
       "HOLYSMOKE Caf\xc3\xa9 \xc3\xa8 \xe2\x82\xac\r\n"
       "ANSI_ART \xe2\x84\xa2 art\r\n",
       "Caf\x82 \x8a ?",
       "\nLIST.NA is UTF-8 text; descriptions are converted to code page 437 "
       "(2 characters as ?).\n"},
      {"code page 437", "HOLYSMOKE Caf\x82 \x8a \xe1\r\n", "Caf\x82 \x8a \xe1",
       ""},
      {"UTF-8 after a byte order mark", "\xef\xbb\xbfHOLYSMOKE S\xc3\xa9\r\n",
       "S\x82",
       "\nLIST.NA is UTF-8 text; descriptions are converted to code page 437 "
       "(0 characters as ?).\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    copy_demo_board(dir);
    write_file(dir.file("LIST.NA"), c.list);
    RunResult r = run_binary_in_locale(
        dir.path(), {"-cSYSMSG.DAT", "-dLIST.NA", "-f"}, "y", "C");
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(field_of(read_file(dir.file("SYSMSG.DAT")), kHolysmoke, 70),
              c.written);
    size_t at = r.output.find(" is UTF-8 text;");
    EXPECT_EQ(at != std::string::npos, !c.notice.empty()) << r.output;
    if (!c.notice.empty()) {
      EXPECT_NE(r.output.find("Forced Write (-f): Yes" + c.notice + "\n\nOkay"),
                std::string::npos)
          << "after the summary: " << r.output;
    }
  }
}

}  // namespace
