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

// An argument that is no option, and no option's value, is reported like
// an unknown option: a word meant as a value must not vanish silently.
TEST(ParseArguments, UnrecognisedArgumentsAreReturnedAndSkipped) {
  std::vector<std::string> unrecognised;
  RunSettings s =
      parse({"x", "-b", "-", "-1", "-Z", "-cA.DAT", "", "-h", "-q", "word"},
            &unrecognised);
  EXPECT_EQ(unrecognised, (std::vector<std::string>{"x", "-b", "-", "-1", "-Z",
                                                    "", "-h", "word"}));
  EXPECT_EQ(s.config_path, "A.DAT");
  EXPECT_TRUE(s.fill_qwk);
}

// The settings as one text, so that two parses can be compared whole.
std::string everything(const RunSettings& s) {
  return s.config_path + "|" + s.config_name + "|" + s.list_path + "|" +
         s.list_name + "|" + s.squish_path + "|" + s.squish_name + "|" +
         s.search_tag + "|" + std::to_string(s.search_tag_given) + "|" +
         s.forced_description + "|" + s.origin_line + "|" +
         std::to_string(s.max_messages) + "|" + std::to_string(s.max_age) +
         "|" + std::to_string(s.read_level) + "|" +
         std::to_string(s.write_level) + "|" + s.flags_text + "|" +
         std::to_string(s.flags_given) + "|" + std::to_string(s.fill_qwk) +
         std::to_string(s.forced_write) + std::to_string(s.preview) +
         std::to_string(s.listing) + "|" + s.max_messages_text + "|" +
         s.max_age_text + "|" + s.read_level_name + "|" + s.write_level_name +
         "|" + std::string(1, s.first_change);
}

// "-d FIDONET.NA", as every Unix tool allows, is "-dFIDONET.NA".
TEST(ParseArguments, SeparatedValuesEqualJoinedOnes) {
  struct Case {
    const char* name;
    std::vector<const char*> separated;
    std::vector<const char*> joined;
  } cases[] = {
      {"list", {"-d", "FIDONET.NA"}, {"-dFIDONET.NA"}},
      {"config", {"-c", "sysmsg.dat"}, {"-csysmsg.dat"}},
      {"Squish list", {"-s", "sq/squish.cfg"}, {"-ssq/squish.cfg"}},
      {"tag", {"-a", "holysmoke"}, {"-aholysmoke"}},
      {"flags", {"-g", "pa"}, {"-gpa"}},
      {"number", {"-x", "200"}, {"-x200"}},
      {"age", {"-E", "14"}, {"-e14"}},
      {"levels", {"-r", "N", "-w", "sysop"}, {"-rN", "-wsysop"}},
      {"texts with spaces",
       {"-u", " Monkey Business", "-o", "A_X "},
       {"-u Monkey Business", "-oA_X "}},
      {"an empty value stays empty", {"-d", ""}, {"-d"}},
      {"-g before an option clears the flags", {"-g", "-q"}, {"-g", "-q"}},
      {"-g at the end clears the flags", {"-q", "-g"}, {"-q", "-g"}},
      {"an option is no value", {"-a", "-f"}, {"-a", "-f"}},
      {"a value is taken once",
       {"-c", "A.DAT", "-d", "B.NA"},
       {"-cA.DAT", "-dB.NA"}},
      {"options without a value take none",
       {"-q", "-f", "-n", "-l"},
       {"-qx", "-fy", "-n", "-l"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> a, b;
    RunSettings separated = parse(c.separated, &a);
    RunSettings joined = parse(c.joined, &b);
    EXPECT_EQ(everything(separated), everything(joined)) << c.name;
    EXPECT_EQ(a, b) << c.name;
    EXPECT_TRUE(a.empty()) << c.name << ": " << (a.empty() ? "" : a[0]);
  }
  RunSettings s = parse({"-g", "-q"});
  EXPECT_TRUE(s.flags_given);
  EXPECT_EQ(s.flags_text, "P- V- A- G-");
}

// The listing refuses options that change something: the first one given
// is the one it names.
TEST(ParseArguments, FirstChangingOptionIsKept) {
  struct Case {
    const char* name;
    std::vector<const char*> args;
    char first_change;
  } cases[] = {
      {"none", {"-cA", "-aT", "-l", "-n"}, 0},
      {"one", {"-cA", "-l", "-x5"}, 'x'},
      {"the first of two", {"-cA", "-Q", "-rN", "-l"}, 'q'},
      {"forced write", {"-f", "-cA"}, 'f'},
      {"a list", {"-d", "L.NA", "-s", "S.CFG"}, 'd'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse(c.args).first_change, c.first_change) << c.name;
  }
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
