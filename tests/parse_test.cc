// The command line as parsed: every value as typed, and the arguments that
// are no option.  The values as the run uses them come from the checks
// (check_test.cc), which parsed() here runs too.
#include "cli/parse.h"

#include <gtest/gtest.h>

#include <vector>

#include "export/area_list.h"
#include "test_util.h"

namespace {

RunSettings parse(std::vector<const char*> args,
                  std::vector<std::string>* unrecognised = nullptr) {
  args.insert(args.begin(), "korvane");
  RunSettings s;
  std::vector<std::string> rest =
      parse_arguments(int(args.size()), args.data(), area_list_options(), &s);
  if (unrecognised) {
    *unrecognised = rest;
  }
  return s;
}

// The values an owned field was given, as typed.
std::vector<std::string> values(const RunSettings& s, char letter) {
  return s.field(letter).values;
}

// Every option, the case of its letter and repetition: values as typed.
TEST(ParseArguments, OptionsFillTheirSettings) {
  RunSettings s =
      parse({"-Csysmsg.dat", "-dfido.na", "-sSq/squish.cfg", "-aholy smoke ",
             "-xx", "-x12abc", "-e  -7", "-rNormal", "-WS", "-Q", "-F", "-B"});
  EXPECT_EQ(s.config_path, "sysmsg.dat") << "as typed";
  EXPECT_EQ(s.list_paths, (std::vector<std::string>{"fido.na"}));
  EXPECT_EQ(s.area_list_paths[0], "Sq/squish.cfg");
  EXPECT_EQ(s.search_tag, "HOLY SMOKE ");  // not trimmed
  EXPECT_TRUE(s.search_tag_given);
  EXPECT_EQ(values(s, 'x'), (std::vector<std::string>{"x", "12abc"}));
  EXPECT_EQ(values(s, 'e'), (std::vector<std::string>{"  -7"}));
  EXPECT_EQ(values(s, 'r'), (std::vector<std::string>{"Normal"}));
  EXPECT_EQ(values(s, 'w'), (std::vector<std::string>{"S"}));
  EXPECT_TRUE(s.field('q').given);
  EXPECT_TRUE(s.field('x').given);
  EXPECT_FALSE(s.field('g').given);
  EXPECT_FALSE(s.field('u').given);
  EXPECT_FALSE(s.field('o').given);
  EXPECT_TRUE(s.forced_write);
  EXPECT_TRUE(s.backup);
  EXPECT_FALSE(s.preview);
  EXPECT_FALSE(s.listing);
}

// An argument that is no option, and no option's value, is reported like
// an unknown option: a word meant as a value must not vanish silently.
// An option that takes no value takes no text after its letter either.
TEST(ParseArguments, UnrecognisedArgumentsAreReturnedAndSkipped) {
  std::vector<std::string> unrecognised;
  RunSettings s = parse({"x", "-b", "-", "-1", "-Z", "-cA.DAT", "", "-h", "-q",
                         "word", "-qfoo", "-fq", "-bOLD.DAT", "-nx", "-l1"},
                        &unrecognised);
  EXPECT_EQ(unrecognised, (std::vector<std::string>{
                              "x", "-", "-1", "-Z", "", "-h", "word", "-qfoo",
                              "-fq", "-bOLD.DAT", "-nx", "-l1"}));
  EXPECT_EQ(s.config_path, "A.DAT");
  EXPECT_TRUE(s.field('q').given);
  EXPECT_TRUE(s.backup);
  EXPECT_FALSE(s.forced_write) << "-fq is no -f";
  EXPECT_FALSE(s.preview) << "-nx is no -n";
  EXPECT_FALSE(s.listing) << "-l1 is no -l";
  EXPECT_EQ(s.field('q').values.size(), 1u) << "-qfoo is no -q";
}

// --undo counts wherever it stands, and only as written.
TEST(ParseArguments, UndoIsTakenAnywhere) {
  struct Case {
    const char* name;
    std::vector<const char*> args;
    bool undo;
    std::vector<std::string> unrecognised;
    std::string from = "";  // the backup it names
    std::string option = "--undo";
  } cases[] = {
      {"first", {"--undo", "-cA.DAT"}, true, {}},
      {"between", {"-cA.DAT", "--undo", "-sS.CFG"}, true, {}},
      {"last", {"-cA.DAT", "-n", "--undo"}, true, {}},
      {"after an option's letter", {"-c", "--undo"}, true, {}},
      {"twice", {"--undo", "-cA.DAT", "--undo"}, true, {}},
      {"in capitals", {"-cA.DAT", "--UNDO"}, false, {"--UNDO"}},
      {"naming a backup",
       {"-cA.DAT", "--undo=B02"},
       true,
       {},
       "B02",
       "--undo=B02"},
      {"naming one twice, the first kept",
       {"--undo=a.b02", "-cA.DAT", "--undo", "--undo=B03"},
       true,
       {},
       "a.b02",
       "--undo=a.b02"},
      {"with an empty name", {"-cA.DAT", "--undo="}, true, {}, "", "--undo="},
      {"absent", {"-cA.DAT"}, false, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> rest;
    RunSettings s = parse(c.args, &rest);
    EXPECT_EQ(s.undo, c.undo) << c.name;
    EXPECT_EQ(rest, c.unrecognised) << c.name;
    EXPECT_EQ(s.undo_from, c.from) << c.name;
    EXPECT_EQ(s.undo_option, c.option) << c.name;
  }
  // Not a value either: -c before it has none.
  std::vector<std::string> rest;
  RunSettings s = parse({"-c", "--undo"}, &rest);
  EXPECT_EQ(s.config_path, "");
  EXPECT_EQ(s.letters_given, "c");
}

// A switch takes no value, so the word after it is its own argument.
TEST(ParseArguments, ASwitchTakesNoNextArgument) {
  struct Case {
    const char* name;
    std::vector<const char*> args;
    std::vector<std::string> unrecognised;
  } cases[] = {
      {"-q", {"-q", "x"}, {"x"}},
      {"-f", {"-f", "FIDONET.NA"}, {"FIDONET.NA"}},
      {"-b", {"-b", "OLD.DAT"}, {"OLD.DAT"}},
      {"-n", {"-n", "y"}, {"y"}},
      {"-l", {"-l", "TAG"}, {"TAG"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> rest;
    parse(c.args, &rest);
    EXPECT_EQ(rest, c.unrecognised) << c.name;
  }
}

// The settings as one text, so that two parses can be compared whole.
std::string everything(const RunSettings& s) {
  std::string text = s.config_path + "|" + s.list_names() + "|" +
                     s.area_list_paths[0] + "|" + s.search_tag + "|" +
                     s.search_tag_text + "|" +
                     std::to_string(s.search_tag_given) + "|";
  for (const FieldValue& v : s.fields) {
    text += std::to_string(v.given) + "[";
    for (const std::string& value : v.values) {
      text += value + ";";
    }
    text += "]" + v.text + "/" + v.typed + "/" + std::to_string(v.number) + "|";
  }
  return text + std::to_string(s.forced_write) + std::to_string(s.backup) +
         std::to_string(s.preview) + std::to_string(s.listing) + "|" +
         std::string(1, s.first_change);
}

// "-d FIDONET.NA", as every Unix tool allows, is "-dFIDONET.NA".
TEST(ParseArguments, SeparatedValuesEqualJoinedOnes) {
  struct Case {
    const char* name;
    std::vector<const char*> separated;
    std::vector<const char*> joined;
  } cases[] = {
      {"list", {"-cA.DAT", "-d", "FIDONET.NA"}, {"-cA.DAT", "-dFIDONET.NA"}},
      {"config", {"-c", "sysmsg.dat"}, {"-csysmsg.dat"}},
      {"Squish list",
       {"-cA.DAT", "-s", "sq/squish.cfg"},
       {"-cA.DAT", "-ssq/squish.cfg"}},
      {"tag", {"-cA.DAT", "-a", "holysmoke"}, {"-cA.DAT", "-aholysmoke"}},
      {"flags", {"-cA.DAT", "-g", "pa"}, {"-cA.DAT", "-gpa"}},
      {"number", {"-cA.DAT", "-x", "200"}, {"-cA.DAT", "-x200"}},
      {"age", {"-cA.DAT", "-E", "14"}, {"-cA.DAT", "-e14"}},
      {"levels",
       {"-cA.DAT", "-r", "N", "-w", "sysop"},
       {"-cA.DAT", "-rN", "-wsysop"}},
      {"texts with spaces",
       {"-cA.DAT", "-aT", "-u", " Monkey Business", "-o", "A_X "},
       {"-cA.DAT", "-aT", "-u Monkey Business", "-oA_X "}},
      {"an empty value stays empty", {"-cA.DAT", "-x", ""}, {"-cA.DAT", "-x"}},
      {"-g before an option clears the flags",
       {"-cA.DAT", "-g", "-q"},
       {"-cA.DAT", "-g", "-q"}},
      {"-g at the end clears the flags",
       {"-cA.DAT", "-q", "-g"},
       {"-cA.DAT", "-q", "-g"}},
      {"an option is no value",
       {"-cA.DAT", "-x", "-f"},
       {"-cA.DAT", "-x", "-f"}},
      {"a value is taken once",
       {"-c", "A.DAT", "-d", "B.NA"},
       {"-cA.DAT", "-dB.NA"}},
  };
  for (const Case& c : cases) {
    RunSettings separated = parsed(c.separated);
    RunSettings joined = parsed(c.joined);
    EXPECT_EQ(everything(separated), everything(joined)) << c.name;
  }
  RunSettings s = parsed({"-cA.DAT", "-g", "-q"});
  EXPECT_TRUE(s.field('g').given);
  EXPECT_EQ(s.field('g').number, 0);
  EXPECT_TRUE(s.field('q').given);
  s = parsed({"-cA.DAT", "-d", "B.NA"});
  EXPECT_EQ(s.list_paths, (std::vector<std::string>{"B.NA"}));
  // Several lists, in the order given; an empty name names none.
  s = parsed({"-cA.DAT", "-dB.NA", "-d", "", "-d", "C.NA"});
  EXPECT_EQ(s.list_paths, (std::vector<std::string>{"B.NA", "C.NA"}));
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
      {"an area list", {"-s", "S.CFG", "-d", "L.NA"}, 's'},
      {"a backup", {"-cA", "-B", "-g"}, 'b'},
      {"flags", {"-cA", "-g", "-b"}, 'g'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse(c.args).first_change, c.first_change) << c.name;
  }
}

// A later option overwrites an earlier one, even with an empty value; the
// levels, numbers and flags keep every value, for the checks.
// Parsing keeps every value in order, the last in the settings it fills;
// the checks refuse values that disagree.
TEST(ParseArguments, EveryValueIsKeptInOrder) {
  RunSettings s =
      parse({"-cA.DAT", "-c", "-dL.NA", "-d", "-sS.CFG", "-s", "-rN", "-rw",
             "-x5", "-x", "-uone", "-u", "-aT", "-a"});
  EXPECT_EQ(s.config_path, "");
  EXPECT_EQ(s.list_paths, (std::vector<std::string>{"L.NA"}));
  EXPECT_EQ(s.area_list_paths[0], "");
  EXPECT_EQ(s.search_tag, "");
  EXPECT_TRUE(s.search_tag_given);
  EXPECT_EQ(values(s, 'r'), (std::vector<std::string>{"N", "w"}));
  EXPECT_EQ(values(s, 'x'), (std::vector<std::string>{"5", ""}));
  EXPECT_EQ(values(s, 'u'), (std::vector<std::string>{"one", ""}));

  ASSERT_EQ(s.given.size(), 14u);
  EXPECT_EQ(s.given[1].letter, 'c');
  EXPECT_TRUE(s.given[1].missing) << "-c with no file after it";
  EXPECT_FALSE(s.given[0].missing);

  s = parsed({"-cA.DAT", "-rw", "-x", "-u", "-aT"});
  EXPECT_EQ(s.field('r').number, 0x50) << "Worthy";
  EXPECT_TRUE(s.field('x').given);
  EXPECT_EQ(s.field('x').number, 0) << "an empty value writes nothing";
  EXPECT_EQ(s.field('u').text, "");
  EXPECT_EQ(s.search_tag, "T");

  // An empty level is not used.
  s = parsed({"-cA.DAT", "-w"});
  EXPECT_EQ(s.field('w').number, 0);
}

TEST(ParseArguments, AccessLevelLetters) {
  struct Case {
    const char* arg;  // names the case
    long level;
  } cases[] = {
      {"-rT", 0x10},        {"-rd", 0x20}, {"-rl", 0x30}, {"-rn", 0x40},
      {"-rw", 0x50},        {"-rP", 0x60}, {"-rf", 0x70}, {"-re", 0x80},
      {"-rc", 0x90},        {"-ra", 0xA0}, {"-rs", 0xB0}, {"-rHidden", 0xC0},
      {"-rNonsense", 0x40}, {"-r", 0},
  };
  for (const Case& c : cases) {
    RunSettings s = parsed({"-cA", c.arg});
    EXPECT_EQ(s.field('r').number, c.level) << c.arg;
    std::string w = std::string("-w") + (c.arg + 2);
    s = parsed({"-cA", w.c_str()});
    EXPECT_EQ(s.field('w').number, c.level) << w;
  }
}

// The flags as bits: P 1, V 2, A 4, G 8.
std::string flags_by_hand(long bits) {
  return std::string(bits & 1 ? "P+ " : "P- ") + (bits & 2 ? "V+ " : "V- ") +
         (bits & 4 ? "A+ " : "A- ") + (bits & 8 ? "G+" : "G-");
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
      {"blanks between letters", {"-gp a\tg"}, "P+ V- A+ G+"},
      {"two -g add up", {"-gv", "-gG"}, "P- V+ A- G+"},
      {"a later P clears an earlier V", {"-gv", "-gp"}, "P+ V- A- G-"},
      {"flags already set stay set", {"-ga", "-g"}, "P- V- A+ G-"},
      {"every flag", {"-gAGV"}, "P- V+ A+ G+"},
  };
  for (const Case& c : cases) {
    std::vector<const char*> args = c.args;
    args.insert(args.begin(), "-cA");
    RunSettings s = parsed(args);
    EXPECT_TRUE(s.field('g').given) << c.name;
    EXPECT_EQ(flags_by_hand(s.field('g').number), c.text) << c.name;
  }
}

// A cut text used to keep the blank the cut ended on, so the board showed
// a description with a trailing space.  A text is trimmed at both ends,
// then cut to its field, and the blanks the cut leaves at its end go; the
// summary's copy is cut alike.
TEST(ParseArguments, TextsAreTrimmedThenCut) {
  std::string u =
      "-u \t" + std::string(68, 'd') + " e" + std::string(10, 'f') + "  ";
  std::string o = "-o" + std::string(54, 'o') + " x  ";
  RunSettings s = parsed({"-cA", "-aT", u.c_str(), o.c_str()});
  // Cut after trimming; the blank the cut ends on goes.
  EXPECT_EQ(s.field('u').text, std::string(68, 'd'));
  EXPECT_EQ(s.field('u').typed, std::string(68, 'd'));
  EXPECT_EQ(s.field('o').text, std::string(54, 'o'));
  EXPECT_EQ(s.field('o').typed, std::string(54, 'o'));
  s = parsed({"-cA", "-u   ", "-o\t\r\n"});
  EXPECT_EQ(s.field('u').text, "");
  EXPECT_EQ(s.field('o').text, "");
}

// A number is digits only, up to 32767; an empty one is given and writes
// nothing.
TEST(ParseArguments, NumbersAreDigitsUpToTheLargest) {
  struct Case {
    const char* value;  // names the case
    long number;        // -1: refused
  } cases[] = {
      {"12", 12},
      {"0", 0},
      {"007", 7},
      {"32767", 32767},
      {"", 0},
      {"32768", -1},
      {"70000", -1},
      {"99999999999999999999", -1},
      {"12abc", -1},
      {"abc", -1},
      {" 5", -1},
      {"5 ", -1},
      {"+5", -1},
      {"-3", -1},
      {"\xa0"
       "5",
       -1},
  };
  for (const Case& c : cases) {
    for (char letter : {'x', 'e'}) {
      std::string arg = std::string("-") + letter + c.value;
      std::string name = "\"" + arg + "\"";
      RunSettings s;
      Problem p = settle_problem({"-cA", arg.c_str()}, false, &s);
      if (c.number < 0) {
        EXPECT_EQ(p.msg, Msg::kRange) << name;
        EXPECT_EQ(p.about().largest, 32767) << name;
      } else {
        EXPECT_FALSE(p) << name;
        EXPECT_TRUE(s.field(letter).given) << name;
        EXPECT_EQ(s.field(letter).number, c.number) << name;
      }
    }
  }
}

}  // namespace
