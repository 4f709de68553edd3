// Where a file named on the command line is, found by the walk of
// platform/place.h, and the problem the run reports when the walk may not
// go there.
#pragma once

#include <string>

#include "base/problem.h"
#include "platform/env.h"
#include "platform/place.h"

// The problem of a file that cannot be opened in its role, from its name
// and the system's reason: Problem::config_not_opened and the like.
using NotOpened = Problem (*)(std::string name, std::string reason);

// The problem of a walk for `typed` refused on its own account: a folder
// others can write, another user's link.  `why` is no refusal of the
// system's.
Problem way_problem(const std::string& typed, const platform::WayRefusal& why);

// Finds where `typed` leads; a refusal of the system is `not_opened`'s,
// with the system's reason, and any other is way_problem()'s.
Problem locate_or_refuse(platform::Env& env, const std::string& typed,
                         platform::Place* place, NotOpened not_opened);
