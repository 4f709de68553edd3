// A problem as a value: what a kind holds, and copies of it.
#include "base/problem.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The kinds that name nothing but, at most, a reason: what every step that
// goes through returns, and what a step that meets a system's refusal
// returns for its caller to name.
TEST(Problem, KindsOfAReasonAloneHoldNoFields) {
  struct Case {
    const char* name;
    Problem problem;
    const char* reason;
  } kCases[] = {
      {"none", Problem(), ""},
      {"failure", Problem::failure("No space left on device"),
       "No space left on device"},
      {"nothing done", Problem::nothing_done(), ""},
      {"out of memory", Problem::out_of_memory(), ""},
      {"output failed", Problem::output_failed("Broken pipe"), "Broken pipe"},
  };
  const Problem::Fields none;
  for (const Case& c : kCases) {
    EXPECT_EQ(c.problem.fields, nullptr) << c.name;
    EXPECT_EQ(c.problem.reason, c.reason) << c.name;
    EXPECT_TRUE(c.problem.about() == none) << c.name;
    Problem copy = c.problem;
    EXPECT_EQ(copy.fields, nullptr) << c.name << ": its copy";
    EXPECT_EQ(copy.msg, c.problem.msg) << c.name << ": its copy";
    EXPECT_EQ(copy.reason, c.reason) << c.name << ": its copy";
  }
}

// A copy, made or assigned, holds the same fields in its own storage: a
// change to it leaves the problem it was copied from as it was.
TEST(Problem, ACopyHoldsItsOwnFields) {
  struct Case {
    const char* name;
    Problem problem;
  } kCases[] = {
      {"error writing", Problem::error_writing("SYSMSG.DAT", "Input/output")},
      {"given twice", Problem::given_twice("-r", "N", "S")},
      {"out of range", Problem::out_of_range("-x", 32767)},
      {"hard links", Problem::hard_links("SYSMSG.DAT", 3, "user bbs", true)},
      {"interrupted",
       Problem::interrupted({"Squish list"}, {"SYSMSG.BAK", "SQUISH.BAK"})},
      {"earlier run",
       Problem::earlier_run_unfinished("SYSMSG.DAT", {"SYSMSG.IDX.x"}, {60},
                                       "SYSMSG.BAK", 30)},
  };
  for (const Case& c : kCases) {
    ASSERT_NE(c.problem.fields, nullptr) << c.name;
    Problem made = c.problem;
    Problem assigned = Problem::failure("earlier");
    assigned = c.problem;
    for (Problem* copy : {&made, &assigned}) {
      EXPECT_EQ(copy->msg, c.problem.msg) << c.name;
      EXPECT_EQ(copy->reason, c.problem.reason) << c.name;
      ASSERT_NE(copy->fields, nullptr) << c.name;
      EXPECT_NE(copy->fields, c.problem.fields) << c.name;
      EXPECT_TRUE(*copy->fields == *c.problem.fields) << c.name;
      Problem::Fields before = *c.problem.fields;
      copy->fill().name += "~";
      copy->fill().list_nouns.push_back("another");
      EXPECT_TRUE(*c.problem.fields == before) << c.name;
    }
    // A problem of no fields assigned over one drops them.
    assigned = Problem::failure("later");
    EXPECT_EQ(assigned.fields, nullptr) << c.name;
    EXPECT_EQ(assigned.reason, "later") << c.name;
  }
}

// The fields are made on first use, and kept after.
TEST(Problem, FillMakesTheFieldsOnce) {
  Problem p = Problem::failure("Permission denied");
  p.fill().name = "SYSMSG.DAT";
  p.fill().line = 7;
  ASSERT_NE(p.fields, nullptr);
  EXPECT_EQ(p.about().name, "SYSMSG.DAT");
  EXPECT_EQ(p.about().line, 7);
  EXPECT_EQ(p.reason, "Permission denied");
}

}  // namespace
