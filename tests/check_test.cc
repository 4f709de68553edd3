#include "cli/check.h"

#include <gtest/gtest.h>

#include <vector>

#include "cli/parse.h"
#include "test_util.h"

namespace {

// The checks in their order; the first that fails is the one reported.
TEST(CheckSettings, FirstFailingCheckIsReported) {
  std::string tag32(32, 'T');
  std::string at32 = "-a" + tag32;
  std::string at31 = "-a" + std::string(31, 'T');
  struct Case {
    std::vector<const char*> args;  // name the case
    const char* message;            // nullptr: passes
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
      {{"-cA", at32.c_str()},
       "\nSearch tag (-a) is longer than 31 characters\n"},
      {{"-cA", at31.c_str()}, nullptr},
      {{"-cA", "-aT", "-a"}, "\nSearch tag (-a) is empty\n"},
      {{"-cA", "-l", "-aT", "-n"}, nullptr},
      {{"-cA", "-l", "-rN", "-x5"},
       "\nThe listing (-l) changes nothing and cannot be given -r.\n"},
      {{"-l", "-q"}, "\nNo config file named (-c).\n"},
      {{"-cA", "-uDesc", "-l"},
       "\nThe listing (-l) changes nothing and cannot be given -u.\n"},
      {{"-cA", "-l", "-a"}, "\nSearch tag (-a) is empty\n"},
      {{"-cA", "-a", "-aT"}, nullptr},
      {{"-cA", "-e-1", "-a"}, "\nMaximum age (-e) must be from 0 to 32767\n"},
      {{"-cA", "-a", at32.c_str()},
       "\nSearch tag (-a) is longer than 31 characters\n"},
      {{"-cA", "-xabc"}, nullptr},
      {{"-uDesc", "-x99999", "-aT"}, "\nNo config file named (-c).\n"},
  };
  for (const Case& c : cases) {
    RunSettings s = parsed(c.args);
    std::string refusal = check_settings(s);
    std::string name;  // the arguments name the case
    for (const char* a : c.args) {
      name += std::string(a) + " ";
    }
    EXPECT_EQ(refusal.empty() ? "<passes>" : refusal,
              c.message ? c.message : "<passes>")
        << name;
  }
}

}  // namespace
