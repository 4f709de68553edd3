// What the tests of the refusals before the prompt share
// (refusals_test.cc, refusals_posix_test.cc).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "test_util.h"

namespace {

// The demo board in a scratch folder.
struct Board {
  TempDir dir;
  Board() { copy_demo_board(dir); }
};

// A mistake: how the board is made wrong, the run's arguments, and what
// the refusal says.
struct Case {
  const char* name;
  std::function<void(const TempDir&)> setup;
  std::vector<std::string> args;
  std::string message;  // on standard error, whole
};

// Each case, run and previewed (-n makes the same checks, in the same
// order, with the same messages): status 1, its message alone on standard
// error, no prompt, nothing of it on standard output, every file as it was.
template <size_t N>
void expect_refused_before_the_prompt(const Case (&cases)[N]) {
  for (const Case& c : cases) {
    for (bool preview : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (preview ? ", previewed" : ""));
      Board board;
      if (c.setup) {
        c.setup(board.dir);
      }
      auto before = snapshot(board.dir);
      std::vector<std::string> args = c.args;
      if (preview) {
        args.push_back("-n");
      }
      RunResult r = run_binary(board.dir.path(), args, "y");
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.errors, c.message);
      EXPECT_EQ(r.output.find("Okay to continue?"), std::string::npos)
          << "no prompt";
      EXPECT_EQ(r.output.find("Preview: nothing"), std::string::npos);
      EXPECT_EQ(r.output.find(c.message), std::string::npos)
          << "nothing of it on standard output";
      EXPECT_EQ(snapshot(board.dir), before) << "every file as it was";
    }
  }
}

}  // namespace
