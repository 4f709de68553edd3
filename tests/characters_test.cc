// Text between the board's code page 437 and the operator's UTF-8
// terminal, end to end: typed texts converted into the records, texts of
// the files shown converted, and UTF-8 lists converted before they are
// read.  Each runs the built binary on the demo board.
#include <gtest/gtest.h>

#include "test_util.h"

namespace {

// Record 3 of the demo board is HOLYSMOKE; its description field starts at
// the record's first byte.
constexpr size_t kHolysmoke = 3 * 512;

// Overwrites the bytes at `at` of `dat` with `bytes`.
void put(std::string* dat, size_t at, const std::string& bytes) {
  dat->replace(at, bytes.size(), bytes);
}

std::string field_of(const std::string& dat, size_t at, size_t width) {
  std::string f = dat.substr(at, width);
  return f.substr(0, f.find('\0'));
}

// Typed texts are written in the board's code page under C.UTF-8, and so
// are texts that are UTF-8 under C (as cron and services run); what cannot
// be written is refused before anything changes.  "€" used to be written as
// its UTF-8 bytes, which the board shows as three odd characters, and under
// C "é" still was.  Bytes that are not UTF-8 go as they are under C.
TEST(Characters, TypedTextsTakeTheBoardsCodePage) {
  struct Case {
    const char* name;
    std::string typed;
    std::string in_utf8;  // written under C.UTF-8, or the refusal
    bool refused;
  } cases[] = {
      {"ASCII", "Monkey Business", "Monkey Business", false},
      {"accented letters", "Caf\xc3\xa9 M\xc3\xbcller", "Caf\x82 M\x81ller",
       false},
      {"box drawing", "\xe2\x95\x90\xe2\x95\x90\xe2\x95\x90", "\xcd\xcd\xcd",
       false},
      {"a character the code page lacks", "5 \xe2\x82\xac",
       "\nDescription (-u) holds a character code page 437 lacks: "
       "\xe2\x82\xac\n",
       true},
      {"bytes that are not UTF-8", "Caf\x82", "\nDescription (-u) is not UTF-8 "
       "text\n", true},
      {"68 x and an accented letter: cut as one character",
       std::string(68, 'x') + "\xc3\xa9!", std::string(68, 'x') + "\x82",
       false},
  };
  for (const Case& c : cases) {
    for (const char* locale : {"C.UTF-8", "C"}) {
      SCOPED_TRACE(std::string(c.name) + ", " + locale);
      TempDir dir;
      copy_demo_board(dir);
      std::string before = read_file(dir.file("SYSMSG.DAT"));
      RunResult r = run_binary_in_locale(
          dir.path(), {"-cSYSMSG.DAT", "-aHOLYSMOKE", "-u" + c.typed, "-f"},
          "y", locale);
      std::string after = read_file(dir.file("SYSMSG.DAT"));
      // Under C, only bytes that are not UTF-8 at all go as they are.
      bool utf8 = std::string(locale) == "C.UTF-8" ||
                  c.name != std::string("bytes that are not UTF-8");
      if (utf8 && c.refused) {
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.errors, c.in_utf8);
        EXPECT_EQ(after, before);
        continue;
      }
      EXPECT_EQ(r.status, 0) << r.errors;
      // Outside UTF-8 the bytes go as they are, cut at 69 bytes.
      std::string want = utf8 ? c.in_utf8 : c.typed.substr(0, 69);
      EXPECT_EQ(field_of(after, kHolysmoke, 70), want);
    }
  }
}

// The files' texts shown on a UTF-8 terminal: 0x82 is "é", 0x9B "¢", 0xE1
// "ß", and the columns stay aligned by characters, not bytes.  0x9B used
// to reach the terminal raw, which an 8-bit terminal reads as CSI.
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
  std::string line = "    4 HOLY\xc3\xa9\xc2\xa2\xc3\x9f" + std::string(14, ' ') +
                     "Echo     *.MSG  - - ----      0     0 -            "
                     "Caf\xc3\xa9 \xc2\xa2 \xc3\x9f!!!!\n";
  EXPECT_NE(utf8.output.find(line), std::string::npos) << utf8.output;
  RunResult plain =
      run_binary_in_locale(dir.path(), {"-cSYSMSG.DAT", "-l"}, "", "C");
  EXPECT_NE(plain.output.find("    4 HOLY??\xe1 "), std::string::npos)
      << "0x80 to 0x9F shown as ?: " << plain.output;

  // The preview shows the same texts in UTF-8.
  RunResult preview = run_binary_in_locale(
      dir.path(), {"-cSYSMSG.DAT", "-a", "holy\xc3\xa9\xc2\xa2\xc3\x9f", "-q",
                   "-n"},
      "", "C.UTF-8");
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
      {"UTF-8", "HOLYSMOKE Caf\xc3\xa9 \xc3\xa8 \xe2\x82\xac\r\n"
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
