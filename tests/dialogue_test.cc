/*
 * Holds the text of the settings summary, the prompt and the usage screen to exact wording,
 * without a terminal. Arguments go through parsed into the report functions, CapturedOutput
 * gathers what they print, and keys come from ScriptedKeys or from a function given to
 * platform::set_key_source. That key source is shared, so a test that installs its own function
 * puts nullptr back afterwards.
 */
#include <gtest/gtest.h>

#include <vector>

#include "cli/summary.h"
#include "platform/console.h"
#include "report.h"
#include "test_util.h"

namespace {

// The date differs from build to build, so this matches only text that went through
// mask_build_date.
const char kBanner[] =
    "\nKorvane v1.00 - the Korvane developers\n"
    "\nCompiled <date>\n";

// The whole text is compared, so order and padding of the labels count too. Without -b there is no
// backup line at all, and the text ends without a line feed because the prompt begins with its
// own.
TEST(Summary, OnlyConfigShowsEverythingElseUnused) {
  CapturedOutput out;
  report::summary(parsed({"-csysmsg.dat"}));
  EXPECT_EQ(mask_build_date(out.text()),
            std::string(kBanner) +
                "\nConfig. File (-c): sysmsg.dat"
                "\nDescriptions (-d): [Not Used]"
                "\n  Squish.Cfg (-s): [Not Used]"
                "\n  Max. Msgs. (-x): [Not Used]"
                "\n    Max. Age (-e): [Not Used]"
                "\n Read Access (-r): [Not Used]"
                "\nWrite Access (-w): [Not Used]"
                "\n  Search Tag (-a): [Not Used]"
                "\nForced Desc. (-u): [Not Used]"
                "\n Origin Line (-o): [Not Used]"
                "\n     QWK Tag (-q): [Not Used]"
                "\n       Flags (-g): [Not Set]"
                "\nForced Write (-f): Only if empty");
}

// Settled values are shown, not the typed ones: -x0 is a limit of 0 and not an unused option, -wp
// becomes Privil, and the blanks around the -u and -o texts are gone.
TEST(Summary, EverySettingShown) {
  CapturedOutput out;
  report::summary(parsed({"-cd:/lora/sysmsg.dat", "-ssquish.cfg", "-x0", "-e14",
                          "-r", "-wp", "-amonkey_bus", "-u Monkey Business ",
                          "-o A_X_A ", "-q", "-gpv", "-f", "-b"}));
  // The backup's line follows once the files are checked.
  Backups backups;
  // The name shown comes from the path given here, not from the parsed settings:
  // d:/lora/sysmsg.dat gives d:/lora/sysmsg.bak.
  backups.keep(platform::system_env(), "d:/lora/sysmsg.dat", nullptr);
  report::backups_line(backups);
  EXPECT_EQ(mask_build_date(out.text()),
            std::string(kBanner) +
                "\nConfig. File (-c): d:/lora/sysmsg.dat"
                "\nDescriptions (-d): [Not Used]"
                "\n  Squish.Cfg (-s): squish.cfg"
                "\n  Max. Msgs. (-x): 0"
                "\n    Max. Age (-e): 14"
                "\n Read Access (-r): [Not Used]"
                "\nWrite Access (-w): Privil"
                "\n  Search Tag (-a): MONKEY_BUS"
                "\nForced Desc. (-u): Monkey Business"
                "\n Origin Line (-o): A_X_A"
                "\n     QWK Tag (-q): Filled"
                "\n       Flags (-g): P+ V- A- G-"
                "\nForced Write (-f): Yes"
                "\n      Backup (-b): d:/lora/sysmsg.bak");
}

// Numbers and levels as the operator gave them: an empty -x is given and
// shows 0, an empty level is not used, and values that agree show as one.
TEST(Summary, EmptyAndRepeatedValues) {
  struct Case {
    const char* name;
    std::vector<const char*> args;
    std::string lines;  // from Max. Msgs. to Write Access
  } cases[] = {
      {"empty number",
       {"-cA", "-x", "-e"},
       "\n  Max. Msgs. (-x): 0\n    Max. Age (-e): 0"
       "\n Read Access (-r): [Not Used]\nWrite Access (-w): [Not Used]"},
      {"values that agree",
       {"-cA", "-x07", "-x7", "-rH", "-rHidden", "-wS"},
       "\n  Max. Msgs. (-x): 7\n    Max. Age (-e): [Not Used]"
       "\n Read Access (-r): Hidden\nWrite Access (-w): Sysop"},
      {"every level name",
       {"-cA", "-rd", "-wa"},
       "\n  Max. Msgs. (-x): [Not Used]\n    Max. Age (-e): [Not Used]"
       "\n Read Access (-r): Disgrace\nWrite Access (-w): AsstSysop"},
  };
  for (const Case& c : cases) {
    std::string text = summary_text(parsed(c.args), report::name_for_console);
    // Matching the lines together with their neighbours on both sides makes a missing, extra or
    // misplaced line fail as well.
    EXPECT_NE(text.find("\nDescriptions (-d): [Not Used]"
                        "\n  Squish.Cfg (-s): [Not Used]" +
                        c.lines + "\n  Search Tag (-a): "),
              std::string::npos)
        << c.name << ": " << text;
    EXPECT_EQ(text.find("Backup"), std::string::npos) << c.name;
  }
}

// File names as typed; the search tag upper-cased.
TEST(Summary, NamesAsTypedAndTheTagUpperCased) {
  // Only the -a value changes case, holy.Smoke to HOLY.SMOKE; paths must stay as typed, since case
  // can tell two files apart on some systems.
  std::string text =
      summary_text(parsed({"-cBbs/SysMsg.Dat", "-dFidoNet.Na", "-aholy.Smoke"}),
                   report::name_for_console);
  EXPECT_NE(text.find("\nConfig. File (-c): Bbs/SysMsg.Dat"
                      "\nDescriptions (-d): FidoNet.Na\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\n  Search Tag (-a): HOLY.SMOKE\n"), std::string::npos)
      << text;
}

TEST(Summary, BannerDateHasTheCompilersForm) {
  CapturedOutput out;
  report::summary(parsed({"-cA"}));
  EXPECT_NE(mask_build_date(out.text()).find(kBanner), std::string::npos)
      << out.text();
}

// One key decides, and whatever is not y or Y declines, end of input included. The high byte 0xD9
// is "Y" (0x59) with its top bit set, so a comparison that dropped that bit would wrongly go on.
TEST(Confirm, OnlyYesGoesOn) {
  struct Case {
    const char* name;
    const char* keys;
    bool goes_on;
  } cases[] = {{"Y", "Y", true},
               {"y", "y", true},
               {"n", "n", false},
               {"Enter", "\n", false},
               {"carriage return", "\r", false},
               {"end of input", "", false},
               {"only the first key", "yes", true},
               {"a high byte", "\xd9", false}};
  for (const Case& c : cases) {
    ScriptedKeys keys(c.keys);
    CapturedOutput out;
    EXPECT_EQ(report::confirm(), c.goes_on) << c.name;
    EXPECT_EQ(out.text(), c.goes_on ? "\n\nOkay to continue? \n"
                                    : "\n\nOkay to continue? \n"
                                      "\nOperation aborted.\n")
        << c.name;
    EXPECT_EQ(out.errors(), "") << c.name;
    // An ASSERT, because the next line indexes the first read. Exactly one read also shows that
    // the "es" of "yes" is left alone.
    ASSERT_EQ(keys.reads.size(), 1u);
    EXPECT_TRUE(keys.reads[0].second) << "the answer is echoed";
  }
}

// A signal while the prompt waits stops the run without "Operation
// aborted.": the run then ends by that signal.
TEST(Confirm, ASignalMeanwhileSaysNothingMore) {
  CapturedOutput out;
  // An interrupt makes confirm return false just as a refusal does, but even the line feed that
  // follows an answered prompt is left out.
  platform::set_key_source([](bool) { return platform::kInterrupted; });
  EXPECT_FALSE(report::confirm());
  platform::set_key_source(nullptr);
  EXPECT_EQ(out.text(), "\n\nOkay to continue? ");
  EXPECT_EQ(out.errors(), "");
}

// The key function runs in the middle of usage, so the text it copies is exactly what the user
// sees while the program waits. What comes after that length was printed once the wait was over.
TEST(Usage, WaitsForAKeyWithoutEchoBetweenScreenAndExamples) {
  CapturedOutput out;
  std::string shown_at_pause;
  int reads = 0;
  platform::set_key_source([&](bool echo) {
    EXPECT_FALSE(echo);
    ++reads;
    shown_at_pause = out.text();
    return -1;  // end of input simply goes on
  });
  report::usage(true);
  // The function refers to this test's local variables, so it must be gone before they are.
  platform::set_key_source(nullptr);
  EXPECT_EQ(reads, 1);
  std::string suffix = "\n[Press any key]";
  // With a shorter text the subtraction below would wrap around and substr would throw, hence
  // ASSERT.
  ASSERT_GE(shown_at_pause.size(), suffix.size());
  EXPECT_EQ(shown_at_pause.substr(shown_at_pause.size() - suffix.size()),
            suffix);
  // 13 is the length of the expected piece: two line feeds, the nine characters of "Examples:" and
  // two more line feeds.
  EXPECT_EQ(out.text().substr(shown_at_pause.size(), 13), "\n\nExamples:\n\n");
}

}  // namespace
