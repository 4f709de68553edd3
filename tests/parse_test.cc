#include "cli/parse.h"

#include <gtest/gtest.h>

#include <vector>

#include "test_util.h"

namespace {

RunSettings parse(std::vector<const char*> args,
                  std::vector<std::string>* unrecognised = nullptr) {
  args.insert(args.begin(), "korvane");
  RunSettings s;
  std::vector<std::string> rest =
      parse_arguments(int(args.size()), args.data(), &s);
  if (unrecognised) {
    *unrecognised = rest;
  }
  return s;
}

// Every option, the case of its letter, repetition and the display texts.
TEST(ParseArguments, OptionsFillTheirSettings) {
  RunSettings s =
      parse({"-Csysmsg.dat", "-dfido.na", "-sSq/squish.cfg", "-aholy smoke ",
             "-xx", "-x12abc", "-e  -7", "-rNormal", "-WS", "-qfoo", "-fbar"});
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

TEST(ParseArguments, UnrecognisedOptionsAreReturnedAndSkipped) {
  std::vector<std::string> unrecognised;
  RunSettings s =
      parse({"x", "-b", "-", "-1", "-Z", "-cA.DAT", "", "-h"}, &unrecognised);
  EXPECT_EQ(unrecognised,
            (std::vector<std::string>{"-b", "-", "-1", "-Z", "-h"}));
  EXPECT_EQ(s.config_path, "A.DAT");
}

TEST(ParseArguments, LaterOptionOverwritesEarlier) {
  RunSettings s = parse(
      {"-cA.DAT", "-c", "-rN", "-rq", "-x5", "-x", "-uone", "-u", "-aT", "-a"});
  EXPECT_EQ(s.config_path, "");
  EXPECT_EQ(s.read_level_name, "Normal");  // -rq matches no level
  EXPECT_EQ(s.max_messages, 0);
  EXPECT_EQ(s.max_messages_text, "0");  // given, so shown as 0
  EXPECT_EQ(s.forced_description, "");
  EXPECT_EQ(s.search_tag, "");
}

TEST(ParseArguments, AccessLevelLetters) {
  struct Case {
    const char* arg;  // names the case
    uint8_t level;
    const char* name;
  } cases[] = {
      {"-rT", 0x10, "Twit"},
      {"-rd", 0x20, "Disgrace"},
      {"-rl", 0x30, "Limited"},
      {"-rn", 0x40, "Normal"},
      {"-rw", 0x50, "Worthy"},
      {"-rP", 0x60, "Privil"},
      {"-rf", 0x70, "Favoured"},
      {"-re", 0x80, "Extra"},
      {"-rc", 0x90, "Clerk"},
      {"-ra", 0xA0, "AsstSysop"},
      {"-rs", 0xB0, "Sysop"},
      {"-rHidden", 0xC0, "Hidden"},
      {"-rx", 0, ""},
      {"-r", 0, ""},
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
    const char* name;
    std::vector<const char*> args;
    const char* text;
  } cases[] = {
      {"two letters", {"-gpa"}, "P+ V- A+ G-"},
      {"P wins over V", {"-gPV"}, "P+ V- A- G-"},
      {"none clears all", {"-g"}, "P- V- A- G-"},
      {"other letters ignored", {"-gxyz"}, "P- V- A- G-"},
      {"two -g add up", {"-gv", "-gG"}, "P- V+ A- G+"},
      {"a later P clears an earlier V", {"-gv", "-gp"}, "P+ V- A- G-"},
      {"flags already set stay set", {"-ga", "-g"}, "P- V- A+ G-"},
  };
  for (const Case& c : cases) {
    RunSettings s = parse(c.args);
    EXPECT_TRUE(s.flags_given) << c.name;
    EXPECT_EQ(s.flags_text, c.text) << c.name;
    EXPECT_EQ(s.flags_text, std::string(s.flag_p ? "P+ " : "P- ") +
                                (s.flag_v ? "V+ " : "V- ") +
                                (s.flag_a ? "A+ " : "A- ") +
                                (s.flag_g ? "G+" : "G-"));
  }
}

TEST(ParseArguments, TextsAreTrimmedThenCut) {
  std::string long_text(80, 'd');
  std::string u =
      "-u \t" + std::string(68, 'd') + " e" + std::string(10, 'f') + "  ";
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
  struct Case {
    const char* text;  // names the case
    long value;
  } cases[] = {
      {"12", 12},
      {"12abc", 12},
      {"abc", 0},
      {"", 0},
      {" \t+5", 5},
      {"-3", -3},
      {"+-3", 0},
      {"32767", 32767},
      {"32768", 32768},
      {"70000", 70000},
      {"99999999999999999999", 1000000},
      {"-99999999999", -1000000},
      {"\xa0"
       "5",
       0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(convert_number(c.text), c.value) << c.text;
  }
}

}  // namespace
