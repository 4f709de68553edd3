// What the tests of the refusals before the prompt share
// (refusals_test.cc, refusals_posix_test.cc).
#pragma once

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

}  // namespace
