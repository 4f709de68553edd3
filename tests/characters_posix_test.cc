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
        // Shown under C, a typed value's bytes 0x80 to 0x9F are "?".
        std::string refusal = c.in_utf8;
        for (char& byte : refusal) {
          if (std::string(locale) == "C" && uint8_t(byte) >= 0x80 &&
              uint8_t(byte) <= 0x9F) {
            byte = '?';
          }
        }
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.errors, refusal);
        EXPECT_EQ(after, before);
        continue;
      }
      EXPECT_EQ(r.status, 0) << r.errors;
      std::string want = utf8 ? c.in_utf8 : c.typed.substr(0, 69);
      EXPECT_EQ(field_of(after, kHolysmoke, 70), want);
    }
  }
}

// Names and typed values reached the terminal raw: an escape sequence, the
// 8-bit escape 0x9B and a newline typed or in a folder's name were sent
// on as they were.  Now each shows as "?", on standard output and standard
// error alike, in either locale.
TEST(Characters, NamesAndTypedValuesAreShownWithoutControls) {
  const std::string evil = "\x1b]0;PWNED\a\x1b[2J\x9b\n";
  const std::string shown = "?]0;PWNED??[2J??";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string errors;  // standard error, whole
    std::string output;  // a line standard output holds
    bool utf8_too;       // a UTF-8 locale takes the value as well
  } cases[] = {
      {"an argument not recognized",
       {"-cSYSMSG.DAT", evil},
       "\n?? " + shown +
           " not recognized\n\nNothing done: an argument was not "
           "recognized.\n",
       "",
       true},
      {"a value given twice",
       {"-cSYSMSG.DAT", "-rN", "-rS" + evil},
       "\nRead access (-r) is given twice: N and S" + shown + ".\n",
       "",
       true},
      {"a folder's name in a refusal, and in the summary",
       {"-c" + evil + "/SYSMSG.DAT", "-q"},
       "\nUnable to open " + shown +
           "/SYSMSG.DAT LORA message areas configuration file (No such file "
           "or directory).\n",
       "\nConfig. File (-c): " + shown + "/SYSMSG.DAT\n",
       true},
      // Under C.UTF-8, 0x9B is no UTF-8 and -u refuses it.
      {"a description typed, in the summary",
       {"-cSYSMSG.DAT", "-aHOLYSMOKE", "-uA" + evil + "B", "-n"},
       "",
       "\nForced Desc. (-u): A" + shown + "B\n",
       false},
  };
  for (const Case& c : cases) {
    for (const char* locale : {"C", "C.UTF-8"}) {
      if (std::string(locale) != "C" && !c.utf8_too) {
        continue;
      }
      SCOPED_TRACE(std::string(c.name) + ", " + locale);
      TempDir dir;
      copy_demo_board(dir);
      RunResult r = run_binary_in_locale(dir.path(), c.args, "n", locale);
      EXPECT_EQ(r.errors, c.errors);
      if (!c.output.empty()) {
        EXPECT_NE(r.output.find(c.output), std::string::npos) << r.output;
      }
      for (const std::string& text : {r.output, r.errors}) {
        EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
        EXPECT_EQ(text.find('\x9b'), std::string::npos) << text;
        EXPECT_EQ(text.find("PWNED\n"), std::string::npos) << text;
      }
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
