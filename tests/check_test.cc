#include "cli/check.h"

#include <gtest/gtest.h>

#include <vector>

#include "test_util.h"

namespace {

const char kLevels[] = " must be one of T D L N W P F E C A S H\n";

struct Case {
  std::vector<const char*> args;  // name the case
  std::string message;            // empty: passes
};

// Each case's arguments settled: the message of the first check that
// fails, or none.
template <size_t N>
void expect_messages(const Case (&cases)[N]) {
  for (const Case& c : cases) {
    std::string name;  // the arguments name the case
    for (const char* a : c.args) {
      name += std::string(a) + " ";
    }
    Problem p = settle_problem(c.args);
    EXPECT_EQ(p ? message_of(p) : "<passes>",
              c.message.empty() ? "<passes>" : c.message)
        << name;
  }
}

// The checks in their order; the first that fails is the one reported, as
// the run shows it.
TEST(CheckSettings, FirstFailingCheckIsReported) {
  std::string tag32(32, 'T');
  std::string at32 = "-a" + tag32;
  std::string at31 = "-a" + std::string(31, 'T');
  const std::string read = std::string("\nRead access (-r)") + kLevels;
  const std::string write = std::string("\nWrite access (-w)") + kLevels;
  const std::string flags =
      "\nFlags (-g) take only the letters P, V, A and G\n";
  const std::string most = "\nMaximum messages (-x) must be from 0 to 32767\n";
  const std::string age = "\nMaximum age (-e) must be from 0 to 32767\n";
  Case cases[] = {
      {{}, "\nNo config file named (-c).\n"},
      {{"-cA.DAT", "-c"}, "\nConfiguration file (-c) needs a file name.\n"},
      {{"-c", ""}, "\nNo config file named (-c).\n"},
      {{"-dL", "-uDesc", "-aT", "-x-5"}, "\nNo config file named (-c).\n"},
      {{"-cA", "-dL", "-uDesc", "-aT"},
       "\nUnable to force a description (-u) and read a descriptions file "
       "(-d)\n"},
      {{"-cA", "-uDesc", "-dL", "-rZ"},
       "\nUnable to force a description (-u) and read a descriptions file "
       "(-d)\n"},
      {{"-cA", "-uDesc", "-x-1"},
       "\nUnable to force a description (-u) without an area tag (-a)\n"},
      {{"-cA", "-u   "}, ""},
      {{"-cA", "-u  ", "-dL"}, ""},
      {{"-cA", "-x32767", "-e32767"}, ""},
      {{"-cA", "-x32768", "-e-1", at32.c_str()}, most},
      {{"-cA", "-x-1"}, most},
      {{"-cA", "-xabc"}, most},
      {{"-cA", "-x12abc"}, most},
      {{"-cA", "-e70000", at32.c_str()}, age},
      // An option given twice must mean one thing: none wins in silence.
      {{"-cA", "-e14", "-e1.5"},
       "\nMaximum age (-e) is given twice: 14 and 1.5.\n"},
      {{"-cA", "-x70000", "-x5"},
       "\nMaximum messages (-x) is given twice: 70000 and 5.\n"},
      {{"-cA", "-w1", "-wS"}, "\nWrite access (-w) is given twice: 1 and S.\n"},
      // Flags add up, and every -g is checked.
      {{"-cA", "-gx", "-g"}, flags},
      // The values in the order -r, -w, -g, -x, -e.
      {{"-cA", "-e1x", "-x1x", "-gZ", "-wZ", "-rZ"}, read},
      {{"-cA", "-e1x", "-x1x", "-gZ", "-wZ"}, write},
      {{"-cA", "-e1x", "-x1x", "-gZ"}, flags},
      {{"-cA", "-e1x", "-x1x"}, most},
      {{"-cA", "-r\xe9"}, read},
      {{"-cA", "-g-p"}, flags},
      {{"-cA", "-gp,a"}, flags},
      {{"-cA", "-g", "-r", "-w", "-x", "-e"}, ""},
      // Then the search tag.
      {{"-cA", "-rZ", "-a"}, read},
      {{"-cA", at32.c_str()},
       "\nSearch tag (-a) is longer than 31 characters\n"},
      {{"-cA", at31.c_str()}, ""},
      {{"-cA", "-a"}, "\nSearch tag (-a) is empty\n"},
      {{"-cA", "-aT", "-a"}, "\nSearch tag (-a) is given twice: T and \"\".\n"},
      {{"-cA", "-l", "-aT", "-n"}, ""},
      {{"-cA", "-l", "-rN", "-x5"},
       "\nThe listing (-l) changes nothing and cannot be given -r.\n"},
      {{"-l", "-q"}, "\nNo config file named (-c).\n"},
      {{"-cA", "-uDesc", "-l"},
       "\nThe listing (-l) changes nothing and cannot be given -u.\n"},
      {{"-cA", "-l", "-b"},
       "\nThe listing (-l) changes nothing and cannot be given -b.\n"},
      // An undo puts a backup back as it is, and takes nothing else.
      {{"-cA", "--undo", "-sS", "-n"}, ""},
      {{"-cA", "--undo", "-q"},
       "\n--undo takes only -c, -s, --fidoconfig and -n.\n"},
      {{"--undo", "-cA", "-l"},
       "\n--undo takes only -c, -s, --fidoconfig and -n.\n"},
      {{"-b", "-cA", "--undo"},
       "\n--undo takes only -c, -s, --fidoconfig and -n.\n"},
      {{"-cA", "-x", "--undo"},
       "\n--undo takes only -c, -s, --fidoconfig and -n.\n"},
      {{"--undo", "-q"}, "\n--undo takes only -c, -s, --fidoconfig and -n.\n"},
      {{"--undo", "-n"}, "\nNo config file named (-c).\n"},
      // A backup it names: the message names the undo as given, one name
      // in either case is one name, two are refused.
      {{"-cA", "--undo=B02", "-q"},
       "\n--undo=B02 takes only -c, -s, --fidoconfig and -n.\n"},
      {{"-cA", "--undo=B02", "--undo=b02", "--undo"}, ""},
      {{"-cA", "--undo=B02", "--undo=B03"},
       "\nUndo (--undo) is given twice: B02 and B03.\n"},
      {{"-cA", "--undo="}, "\nUndo (--undo) needs a file name.\n"},
      {{"-cA", "-l", "-a"}, "\nSearch tag (-a) is empty\n"},
      {{"-cA", "-a", "-aT"}, "\nSearch tag (-a) is given twice: \"\" and T.\n"},
      {{"-cA", "-e-1", "-a"}, age},
      {{"-cA", "-at", at31.c_str()},
       "\nSearch tag (-a) is given twice: t and " + std::string(31, 'T') +
           ".\n"},
      {{"-uDesc", "-x99999", "-aT"}, "\nNo config file named (-c).\n"},
  };
  expect_messages(cases);
}

// A file option needs its file, and an option given twice must mean one
// thing both times, compared as the option reads it.  A forgotten file name
// used to leave the option silently unused, and the last value won in
// silence: "-rN -rS" gave Sysop.
TEST(CheckSettings, FileOptionsNeedAFileAndRepeatsMustAgree) {
  Case cases[] = {
      {{"-c"}, "\nConfiguration file (-c) needs a file name.\n"},
      {{"-cA", "-d"}, "\nDescriptions list (-d) needs a file name.\n"},
      {{"-cA", "-s", "-q"}, "\nSquish area list (-s) needs a file name.\n"},
      {{"-cA", "-S"}, "\nSquish area list (-s) needs a file name.\n"},
      {{"-cA", "-d", ""}, ""},    // a value, though an empty one
      {{"-cA", "-x", "-r"}, ""},  // other options keep an empty value
      // Before any other check, the missing file first.
      {{"-cA", "-rN", "-rS", "-d"},
       "\nDescriptions list (-d) needs a file name.\n"},
      {{"-cA", "-cB", "-uDesc"},
       "\nConfiguration file (-c) is given twice: A and B.\n"},
      {{"-cA", "-rN", "-rS"}, "\nRead access (-r) is given twice: N and S.\n"},
      {{"-cA", "-rN", "-rN", "-rS", "-rT"},
       "\nRead access (-r) is given twice: N and S.\n"},
      {{"-cA", "-rN", "-rNormal", "-Rn"}, ""},
      {{"-cA", "-wS", "-w"},
       "\nWrite access (-w) is given twice: S and \"\".\n"},
      {{"-cA", "-x010", "-x10"}, ""},
      {{"-cA", "-x5", "-x"},
       "\nMaximum messages (-x) is given twice: 5 and \"\".\n"},
      {{"-cA", "-e7", "-E07"}, ""},
      {{"-cA", "-aHOLY", "-aholy"}, ""},
      {{"-cA", "-aT", "-aU"}, "\nSearch tag (-a) is given twice: T and U.\n"},
      {{"-cA", "-aT", "-u Monkey ", "-uMonkey"}, ""},
      {{"-cA", "-oA_X", "-oB_X"},
       "\nOrigin line (-o) is given twice: A_X and B_X.\n"},
      {{"-cA", "-sS.CFG", "-ss.cfg"},
       "\nSquish area list (-s) is given twice: S.CFG and s.cfg.\n"},
      {{"-cA", "-cA"}, ""},
      {{"-cA", "-dL.NA", "-dM.NA"}, ""},  // several lists
      {{"-cA", "-gp", "-ga"}, ""},        // flags add up
  };
  expect_messages(cases);
}

// -cSYSMSG.DAT. opened SYSMSG.DAT on Windows, which drops the dot, but the
// index was derived from the name as typed (SYSMSG.DAT.IDX), so a run made
// a second index; a stream name (SYSMSG.DAT:old) led to a stream of the
// file.  Such a name is refused, with what Windows makes of it.
TEST(CheckSettings, NamesWindowsWouldChange) {
  const char kDot[] =
      " on Windows (a trailing dot is dropped); name the file "
      "without it.\n";
  const char kStream[] =
      " on Windows (a colon after the drive begins a stream's name); name the "
      "file without it.\n";
  struct NameCase {
    const char* typed;    // names the case
    std::string message;  // empty: taken as it is
  } cases[] = {
      {"SYSMSG.DAT", ""},
      {"D:\\LORA\\SYSMSG.DAT", ""},
      {"D:SYSMSG.DAT", ""},
      {"..\\LORA\\.\\SYSMSG.DAT", ""},
      {"\\\\server\\share\\SYSMSG.DAT", ""},
      {"\\\\?\\D:\\LORA\\SYSMSG.DAT.", ""},  // taken as it is
      {"SYSMSG.DAT.", std::string("\nSYSMSG.DAT. names SYSMSG.DAT") + kDot},
      {"D:\\LORA.\\SYSMSG.DAT",
       std::string("\nD:\\LORA.\\SYSMSG.DAT names D:\\LORA\\SYSMSG.DAT") +
           kDot},
      {"SYSMSG.DAT ",
       "\nSYSMSG.DAT  names SYSMSG.DAT on Windows (a trailing blank is "
       "dropped); name the file without it.\n"},
      {"D:/LORA /SYSMSG.DAT.",
       "\nD:/LORA /SYSMSG.DAT. names D:/LORA/SYSMSG.DAT on Windows (trailing "
       "dots and blanks are dropped); name the file without them.\n"},
      {"SYSMSG.DAT..",
       "\nSYSMSG.DAT.. names SYSMSG.DAT on Windows (trailing dots are "
       "dropped); name the file without them.\n"},
      {"SYSMSG.DAT:old", std::string("\nSYSMSG.DAT:old names a stream of "
                                     "SYSMSG.DAT") +
                             kStream},
      {"D:\\LORA\\SYSMSG.DAT::$DATA",
       std::string("\nD:\\LORA\\SYSMSG.DAT::$DATA names a stream of "
                   "D:\\LORA\\SYSMSG.DAT") +
           kStream},
      {"\\\\?\\D:\\LORA\\SYSMSG.DAT:old",
       std::string("\n\\\\?\\D:\\LORA\\SYSMSG.DAT:old names a stream of "
                   "\\\\?\\D:\\LORA\\SYSMSG.DAT") +
           kStream},
  };
  for (const NameCase& c : cases) {
    Problem p = changed_name_problem(c.typed);
    EXPECT_EQ(p ? message_of(p) : "", c.message) << c.typed;
  }
  // Every file name of a run is asked, before the files are looked at;
  // elsewhere the names are names of their own.
  for (std::vector<const char*> args :
       {std::vector<const char*>{"-cSYSMSG.DAT."},
        std::vector<const char*>{"-cSYSMSG.DAT", "-dFIDONET.NA", "-dNEW.NA."},
        std::vector<const char*>{"-cSYSMSG.DAT", "-sSQUISH.CFG:x"},
        std::vector<const char*>{"-cSYSMSG.DAT", "--undo", "-sSQUISH.CFG."},
        std::vector<const char*>{"-cSYSMSG.DAT.", "-l"}}) {
    Problem p = settle_problem(args);
    EXPECT_EQ(p.msg == Msg::kNameChanged || p.msg == Msg::kStreamName,
              bool(KORVANE_TEST_WINDOWS))
        << args.back();
  }
}

// With a UTF-8 console the texts typed are UTF-8, and each must have a
// place in the board's code page; these checks come after the first three
// and before the values.
TEST(CheckSettings, TypedTextsMustFitTheCodePage) {
  // The messages as a UTF-8 console shows them (elsewhere the character's
  // bytes 0x80 to 0x9F would show as "?").
  ConsoleCharset charset(true);
  Case cases[] = {
      {{"-cA", "-aT", "-uCaf\xc3\xa9"}, ""},
      {{"-cA", "-aT", "-uCaf\xe9"}, "\nDescription (-u) is not UTF-8 text\n"},
      {{"-cA", "-o\xe2\x98\x83", "-rZ"},
       "\nOrigin line (-o) holds a character code page 437 lacks: "
       "\xe2\x98\x83\n"},
      {{"-cA", "-oA\xc3", "-x-1"}, "\nOrigin line (-o) is not UTF-8 text\n"},
      {{"-cA", "-a\xff"}, "\nSearch tag (-a) is not UTF-8 text\n"},
      {{"-cA", "-uCaf\xe9"},
       "\nUnable to force a description (-u) without an area tag (-a)\n"},
      {{"-cA", "-dL", "-aT", "-u\xe2\x98\x83"},
       "\nUnable to force a description (-u) and read a descriptions file "
       "(-d)\n"},
  };
  for (const Case& c : cases) {
    std::string name;
    for (const char* a : c.args) {
      name += std::string(a) + " ";
    }
    Problem p = settle_problem(c.args, true);
    EXPECT_EQ(p ? message_of(p) : "<passes>",
              c.message.empty() ? "<passes>" : c.message)
        << name;
  }
  // Outside a UTF-8 locale, bytes that are not UTF-8 are taken as they
  // are, and UTF-8 text is taken as UTF-8 all the same: written as it is,
  // "\xc3\xa9" would show on the board as two other characters.
  RunSettings s = parsed({"-cA", "-aT", "-uCaf\xe9", "-oCaf\xc3\xa9"});
  EXPECT_EQ(s.field('u').text, "Caf\xe9");
  EXPECT_EQ(s.field('o').text, "Caf\x82");
  Problem p = settle_problem({"-cA", "-o\xe2\x98\x83"}, false);
  EXPECT_EQ(p ? message_of(p) : "<passes>",
            "\nOrigin line (-o) holds a character code page 437 lacks: "
            "\xe2\x98\x83\n");
}

// Converted texts: the record gets the code page's bytes, cut to the field
// by its characters, and the summary the text as typed, cut alike.
TEST(CheckSettings, TypedTextsAreConvertedToTheCodePage) {
  // "é" is 0x82 in code page 437, "ß" 0xE1, "═" 0xCD.
  std::string e69;
  std::string e70 = "-u";
  for (int i = 0; i < 70; ++i) {
    e70 += "\xc3\xa9";
    if (i < 69) {
      e69 += "\xc3\xa9";
    }
  }
  RunSettings s = parsed({"-cA",
                          "-aStra\xc3\x9f"
                          "e",
                          e70.c_str(), "-o \xe2\x95\x90 Caf\xc3\xa9 "},
                         true);
  EXPECT_EQ(s.field('u').text, std::string(69, '\x82'));
  EXPECT_EQ(s.field('u').typed, e69);
  EXPECT_EQ(s.field('o').text, "\xcd Caf\x82");
  EXPECT_EQ(s.field('o').typed, "\xe2\x95\x90 Caf\xc3\xa9");
  EXPECT_EQ(s.search_tag,
            "STRA\xc3\x9f"
            "E")
      << "only a to z upper-cased";
  EXPECT_EQ(s.search_tag_text,
            "STRA\xe1"
            "E");

  // The tag's length is counted in the code page: 31 letters of two UTF-8
  // bytes each fit.
  std::string tag = "-a";
  for (int i = 0; i < 31; ++i) {
    tag += "\xc3\xa9";
  }
  EXPECT_FALSE(settle_problem({"-cA", tag.c_str()}, true)) << "31 letters";
  tag += "\xc3\xa9";
  Problem p = settle_problem({"-cA", tag.c_str()}, true);
  EXPECT_EQ(p ? message_of(p) : "<passes>",
            "\nSearch tag (-a) is longer than 31 characters\n")
      << "32 letters";
}

}  // namespace
