#include <gtest/gtest.h>

#include "cli/confirm.h"
#include "cli/parse.h"
#include "cli/summary.h"
#include "cli/usage.h"
#include "platform/console.h"
#include "test_util.h"

namespace {

const char kBanner[] =
    "\nKorvane v1.00 - the Korvane developers\n"
    "\nCompiled <date>\n";

TEST(Summary, OnlyConfigShowsEverythingElseUnused) {
  CapturedOutput out;
  show_summary(parsed({"-csysmsg.dat"}));
  EXPECT_EQ(mask_build_date(out.text()),
            std::string(kBanner) +
                "\nConfig. File (-c): SYSMSG.DAT"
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

TEST(Summary, EverySettingShown) {
  CapturedOutput out;
  show_summary(
      parsed({"-cd:/lora/sysmsg.dat", "-dfidonet.na", "-ssquish.cfg", "-x0",
              "-e14", "-rq", "-wp", "-amonkey_bus", "-u Monkey Business ",
              "-o A_X_A ", "-q", "-gpv", "-f"}));
  EXPECT_EQ(mask_build_date(out.text()),
            std::string(kBanner) +
                "\nConfig. File (-c): D:/LORA/SYSMSG.DAT"
                "\nDescriptions (-d): FIDONET.NA"
                "\n  Squish.Cfg (-s): SQUISH.CFG"
                "\n  Max. Msgs. (-x): 0"
                "\n    Max. Age (-e): 14"
                "\n Read Access (-r): [Not Used]"
                "\nWrite Access (-w): Privil"
                "\n  Search Tag (-a): MONKEY_BUS"
                "\nForced Desc. (-u): Monkey Business"
                "\n Origin Line (-o): A_X_A"
                "\n     QWK Tag (-q): Filled"
                "\n       Flags (-g): P+ V- A- G-"
                "\nForced Write (-f): Yes");
}

TEST(Summary, BannerDateHasTheCompilersForm) {
  CapturedOutput out;
  show_summary(parsed({"-cA"}));
  EXPECT_NE(mask_build_date(out.text()).find(kBanner), std::string::npos)
      << out.text();
}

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
    EXPECT_EQ(confirm_run(), c.goes_on) << c.name;
    EXPECT_EQ(out.text(), c.goes_on ? "\n\nOkay to continue? \n"
                                    : "\n\nOkay to continue? \n"
                                      "\nOperation aborted.\n")
        << c.name;
    ASSERT_EQ(keys.reads.size(), 1u);
    EXPECT_TRUE(keys.reads[0].second) << "the answer is echoed";
  }
}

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
  show_usage(true);
  platform::set_key_source(nullptr);
  EXPECT_EQ(reads, 1);
  std::string suffix = "\n[Press any key]";
  ASSERT_GE(shown_at_pause.size(), suffix.size());
  EXPECT_EQ(shown_at_pause.substr(shown_at_pause.size() - suffix.size()),
            suffix);
  EXPECT_EQ(out.text().substr(shown_at_pause.size(), 13), "\n\nExamples:\n\n");
}

}  // namespace
