/*
 * Command lines are parsed into a RunSettings and compared field by field, and the checks that
 * follow parsing are run on such settings for the first message they print. The parse helper
 * stands in for main: it puts a program name before the arguments, calls parse_arguments and hands
 * back the settings, with the printed text if asked. The tables run one row at a time on fresh
 * settings, so no row depends on an earlier one. The number conversion and the text helpers are
 * also tested directly, with bytes above 127 to show that only ASCII is folded or trimmed.
 */
#include "cli/settings.h"

#include <gtest/gtest.h>

#include <vector>

#include "cli/text.h"
#include "test_util.h"

namespace {

RunSettings parse(std::vector<const char*> args, std::string* output = nullptr) {
  // The capture starts before parsing, so messages of rows that do not ask for them stay out of
  // the test's own output.
  CapturedOutput out;
  args.insert(args.begin(), "korvane");
  RunSettings s;
  // The array has no null after its last element, unlike the argv of main, so the parser has to
  // stop at the count.
  parse_arguments(int(args.size()), args.data(), &s);
  if (output) {
    *output = out.text();
  }
  return s;
}

// Every option, the case of its letter, repetition and the display texts.
TEST(ParseArguments, OptionsFillTheirSettings) {
  // The row mixes the hard forms: -xx gives no number and the later -x12abc replaces it with 12,
  // -e skips blanks before its sign, and -qfoo and -fbar work despite the text behind their
  // letter. Paths are upper-cased while the names for display stay as typed.
  RunSettings s = parse({"-Csysmsg.dat", "-dfido.na", "-sSq/squish.cfg",
                         "-aholy smoke ", "-xx", "-x12abc", "-e  -7",
                         "-rNormal", "-WS", "-qfoo", "-fbar"});
  EXPECT_EQ(s.config_path, "SYSMSG.DAT");
  EXPECT_EQ(s.config_name, "sysmsg.dat");
  EXPECT_EQ(s.list_path, "FIDO.NA");
  EXPECT_EQ(s.list_name, "fido.na");
  EXPECT_EQ(s.squish_path, "SQ/SQUISH.CFG");
  EXPECT_EQ(s.squish_name, "Sq/squish.cfg");
  EXPECT_EQ(s.search_tag, "HOLY SMOKE ");  // not trimmed
  EXPECT_EQ(s.max_messages, 12);
  EXPECT_EQ(s.max_messages_text, "12");
  EXPECT_EQ(s.max_age, -7);
  EXPECT_EQ(s.max_age_text, "-7");
  EXPECT_EQ(s.read_level, 0x40);
  EXPECT_EQ(s.read_level_name, "Normal");
  EXPECT_EQ(s.write_level, 0xB0);
  EXPECT_EQ(s.write_level_name, "Sysop");
  EXPECT_TRUE(s.fill_qwk);
  EXPECT_TRUE(s.forced_write);
  EXPECT_FALSE(s.flags_given);
  EXPECT_EQ(s.flags_text, "");
}

TEST(ParseArguments, UnrecognisedOptionsAreReportedAndSkipped) {
  std::string out;
  // The bare word and the empty argument pass without a message; a lone hyphen does get one. The
  // -c between the unknown options still takes effect.
  RunSettings s = parse({"x", "-b", "-", "-1", "-Z", "-cA.DAT", "", "-h"}, &out);
  EXPECT_EQ(out,
            "\n?? -b not recognized\n\n?? - not recognized\n"
            "\n?? -1 not recognized\n\n?? -Z not recognized\n"
            "\n?? -h not recognized\n");
  EXPECT_EQ(s.config_path, "A.DAT");
}

TEST(ParseArguments, LaterOptionOverwritesEarlier) {
  // An option without a value empties what an earlier one set, except -r: there an unknown letter
  // leaves the earlier level alone.
  RunSettings s = parse({"-cA.DAT", "-c", "-rN", "-rq", "-x5", "-x", "-uone",
                         "-u", "-aT", "-a"});
  EXPECT_EQ(s.config_path, "");
  EXPECT_EQ(s.read_level_name, "Normal");  // -rq matches no level
  EXPECT_EQ(s.max_messages, 0);
  EXPECT_EQ(s.max_messages_text, "0");  // given, so shown as 0
  EXPECT_EQ(s.forced_description, "");
  EXPECT_EQ(s.search_tag, "");
}

// The first letter decides, in either case, so -rHidden works like -rh. No match gives level 0 and
// an empty name. The byte 0xE9 is negative where char is signed and must match nothing.
TEST(ParseArguments, AccessLevelLetters) {
  struct Case {
    const char* arg;
    uint8_t level;
    const char* name;
  } cases[] = {
      {"-rT", 0x10, "Twit"},     {"-rd", 0x20, "Disgrace"},
      {"-rl", 0x30, "Limited"},  {"-rn", 0x40, "Normal"},
      {"-rw", 0x50, "Worthy"},   {"-rP", 0x60, "Privil"},
      {"-rf", 0x70, "Favoured"}, {"-re", 0x80, "Extra"},
      {"-rc", 0x90, "Clerk"},    {"-ra", 0xA0, "AsstSysop"},
      {"-rs", 0xB0, "Sysop"},    {"-rHidden", 0xC0, "Hidden"},
      {"-rx", 0, ""},            {"-r", 0, ""},
      {"-r\xe9", 0, ""},
  };
  for (const Case& c : cases) {
    RunSettings s = parse({c.arg});
    EXPECT_EQ(s.read_level, c.level) << c.arg;
    EXPECT_EQ(s.read_level_name, c.name) << c.arg;
  }
}

TEST(ParseArguments, FlagsAccumulateAndPWinsOverV) {
  struct Case {
    std::vector<const char*> args;
    const char* text;
  } cases[] = {
      {{"-gpa"}, "P+ V- A+ G-"},
      {{"-gPV"}, "P+ V- A- G-"},
      {{"-g"}, "P- V- A- G-"},
      {{"-gxyz"}, "P- V- A- G-"},
      {{"-gv", "-gG"}, "P- V+ A- G+"},
      {{"-gv", "-gp"}, "P+ V- A- G-"},  // a later P clears an earlier V
      {{"-ga", "-g"}, "P- V- A+ G-"},   // flags already set stay set
  };
  for (const Case& c : cases) {
    RunSettings s = parse(c.args);
    EXPECT_TRUE(s.flags_given) << c.text;
    EXPECT_EQ(s.flags_text, c.text);
    // The text must agree with the four flags themselves, so neither can change without the other.
    EXPECT_EQ(s.flags_text,
              std::string(s.flag_p ? "P+ " : "P- ") + (s.flag_v ? "V+ " : "V- ") +
                  (s.flag_a ? "A+ " : "A- ") + (s.flag_g ? "G+" : "G-"));
  }
}

TEST(ParseArguments, TextsAreTrimmedThenCut) {
  std::string long_text(80, 'd');
  // Trimmed, this is 68 + 2 + 10 = 80 characters. The limit of 69 keeps the 68 letters and the
  // blank after them.
  std::string u = "-u \t" + std::string(68, 'd') + " e" + std::string(10, 'f') +
                  "  ";
  // Trimmed, 56 characters; the limit of 55 keeps the blank and drops the x.
  std::string o = "-o" + std::string(54, 'o') + " x  ";
  RunSettings s = parse({u.c_str(), o.c_str()});
  // Cut after trimming, and not trimmed again: the cut ends on the blank.
  EXPECT_EQ(s.forced_description, std::string(68, 'd') + " ");
  EXPECT_EQ(s.origin_line, std::string(54, 'o') + " ");
  s = parse({"-u   ", "-o\t\r\n"});
  EXPECT_EQ(s.forced_description, "");
  EXPECT_EQ(s.origin_line, "");
}

TEST(ConvertNumber, LenientLikeTheLibrary) {
  // Numbers beyond a million either way are held at that bound, while 32768 and 70000 come through
  // unchanged so that check_settings can still refuse them. The last literal is split because the
  // 5 would otherwise join the hex escape.
  struct Case {
    const char* text;
    long value;
  } cases[] = {
      {"12", 12},        {"12abc", 12},       {"abc", 0},
      {"", 0},           {" \t+5", 5},        {"-3", -3},
      {"+-3", 0},        {"32767", 32767},    {"32768", 32768},
      {"70000", 70000},  {"99999999999999999999", 1000000},
      {"-99999999999", -1000000},             {"\xa0" "5", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(convert_number(c.text), c.value) << c.text;
  }
}

// The checks in their order; the first that fails is the one reported.
TEST(CheckSettings, FirstFailingCheckIsReported) {
  // These strings are declared before the table because its rows keep bare pointers into them.
  std::string tag32(32, 'T');
  std::string at32 = "-a" + tag32;
  std::string at31 = "-a" + std::string(31, 'T');
  // Rows that break several rules fix the order: config file, -u with -d, -u without -a, -x, -e,
  // tag length. With -x32768, -e-1 and a 32-character tag, only -x is reported. A description of
  // blanks is trimmed to nothing and counts as not given.
  struct Case {
    std::vector<const char*> args;
    const char* message;  // nullptr: passes
  } cases[] = {
      {{"x"}, "\nNo config file named (-c).\n"},
      {{"-cA.DAT", "-c"}, "\nNo config file named (-c).\n"},
      {{"-dL", "-uDesc", "-aT", "-x-5"}, "\nNo config file named (-c).\n"},
      {{"-cA", "-dL", "-uDesc", "-aT"},
       "\nUnable to force a description (-u) and read a descriptions file "
       "(-d)\n"},
      {{"-cA", "-uDesc", "-dL"},
       "\nUnable to force a description (-u) and read a descriptions file "
       "(-d)\n"},
      {{"-cA", "-uDesc"},
       "\nUnable to force a description (-u) without an area tag (-a)\n"},
      {{"-cA", "-u   "}, nullptr},
      {{"-cA", "-u  ", "-dL"}, nullptr},
      {{"-cA", "-x32767", "-e32767"}, nullptr},
      {{"-cA", "-x32768", "-e-1", at32.c_str()},
       "\nMaximum messages (-x) must be from 0 to 32767\n"},
      {{"-cA", "-x-1"}, "\nMaximum messages (-x) must be from 0 to 32767\n"},
      {{"-cA", "-e70000", at32.c_str()},
       "\nMaximum age (-e) must be from 0 to 32767\n"},
      {{"-cA", at32.c_str()}, "\nSearch tag (-a) is longer than 31 characters\n"},
      {{"-cA", at31.c_str()}, nullptr},
      {{"-cA", "-xabc"}, nullptr},
      {{"-uDesc", "-x99999", "-aT"}, "\nNo config file named (-c).\n"},
  };
  for (const Case& c : cases) {
    RunSettings s = parse(c.args);
    // Capturing starts after parsing, so only what check_settings prints is compared.
    CapturedOutput out;
    bool ok = check_settings(s);
    std::string name;
    for (const char* a : c.args) {
      name += std::string(a) + " ";
    }
    EXPECT_EQ(ok, c.message == nullptr) << name;
    EXPECT_EQ(out.text(), c.message ? c.message : "") << name;
  }
}

TEST(TextHelpers, TrimAndCaseAreAscii) {
  // The byte 0xA0, a no-break space in Latin-1, is not white space here, so trimming the end stops
  // at it and keeps the blank before it.
  std::string t = " \t\v\f\r\nab c \xa0\n ";
  EXPECT_EQ(trim_trailing(t), " \t\v\f\r\nab c \xa0");
  EXPECT_EQ(trim_leading(t), "ab c \xa0");
  std::string white = " \t ";
  EXPECT_EQ(trim_trailing(white), "");
  white = "\n\n";
  EXPECT_EQ(trim_leading(white), "");
  // The brace and the backquote are the neighbours of z and a, where a range check that is off by
  // one would show.
  EXPECT_EQ(upper_cased("abz{`@\xe9xyz"), "ABZ{`@\xe9XYZ");
  EXPECT_TRUE(equal_ignoring_case("Fido.Ecu", "FIDO.ECU"));
  EXPECT_FALSE(equal_ignoring_case("\xe9", "\xc9"));
  EXPECT_FALSE(equal_ignoring_case("AB", "AB "));
}

}  // namespace
