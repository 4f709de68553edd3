// One whole run of the tool, from the command line to the orderly end.
#pragma once

#include "platform/env.h"

// Runs the phases in order, with every file call going through `env`, and
// returns the exit status (base/exit_status.h).
int run_korvane(int argc, const char* const* argv, platform::Env& env);
