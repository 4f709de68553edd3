// Where a file named on the command line is, found by the walk of
// platform/place.h, and the problem the run reports when the walk may not
// go there.
#pragma once

#include <string>

#include "base/problem.h"
#include "platform/env.h"
#include "platform/place.h"

// The problem a walk refused for `typed` is: its own (a folder others can
// write, another user's link), or `missing`'s with the system's reason.
Problem way_problem(const std::string& typed, const platform::WayRefusal& why,
                    Msg missing);

// Finds where `typed` leads; a refusal is way_problem()'s.
Problem find_place(platform::Env& env, const std::string& typed,
                   platform::Place* place, Msg missing);
