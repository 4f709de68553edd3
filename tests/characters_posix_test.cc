// Text between the board's code page 437 and the terminal where the locale
// (LC_ALL) of the run is not UTF-8, as cron and services run, and typed
// bytes that are not UTF-8, which only a POSIX command line can carry
// (characters_test.cc has the rest).
#include <gtest/gtest.h>

#include "characters.h"
#include "test_util.h"

namespace {

// Texts that are UTF-8 are written in the board's code page under C too,
// and refused as under C.UTF-8; under C "é" used to be written as it was.
// Bytes that are not UTF-8 are refused under C.UTF-8 and go as they are
// under C, cut at 69 bytes.
TEST(Characters, TypedTextsUnderTheCLocaleAndBytesNotUtf8) {
  for (const TypedText& c : typed_texts()) {
    for (const char* locale : {"C.UTF-8", "C"}) {
      bool utf8 = std::string(locale) == "C.UTF-8" || !c.not_utf8;
      if (std::string(locale) == "C.UTF-8" && !c.not_utf8) {
        continue;  // characters_test.cc
      }
      SCOPED_TRACE(std::string(c.name) + ", " + locale);
      TempDir dir;
      copy_demo_board(dir);
      std::string before = read_file(dir.file("SYSMSG.DAT"));
      RunResult r = run_binary_in_locale(
          dir.path(), {"-cSYSMSG.DAT", "-aHOLYSMOKE", "-u" + c.typed, "-f"},
          "y", locale);
      std::string after = read_file(dir.file("SYSMSG.DAT"));
      if (utf8 && c.refused) {
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.errors, c.in_utf8);
        EXPECT_EQ(after, before);
        continue;
      }
      EXPECT_EQ(r.status, 0) << r.errors;
      std::string want = utf8 ? c.in_utf8 : c.typed.substr(0, 69);
      EXPECT_EQ(field_of(after, kHolysmoke, 70), want);
    }
  }
}

// Under C the files' texts are shown with 0x80 to 0x9F as "?", the rest
// as it is.
TEST(Characters, FileTextsUnderTheCLocale) {
  TempDir dir;
  copy_demo_board(dir);
  std::string dat = read_file(dir.file("SYSMSG.DAT"));
  put(&dat, kHolysmoke + 171, std::string("HOLY\x82\x9b\xe1") + '\0');
  put(&dat, kHolysmoke, std::string("Caf\x82 \x9b \xe1!!!!") + '\0');
  write_file(dir.file("SYSMSG.DAT"), dat);
  RunResult plain =
      run_binary_in_locale(dir.path(), {"-cSYSMSG.DAT", "-l"}, "", "C");
  EXPECT_NE(plain.output.find("    4 HOLY??\xe1 "), std::string::npos)
      << "0x80 to 0x9F shown as ?: " << plain.output;
}

}  // namespace
