// Turning the command line into the run's settings.
#pragma once

#include <string>
#include <vector>

#include "base/settings.h"

// Fills `settings` from the arguments after the program name, in order: the
// value of every option as typed, to be checked and settled by
// settle_settings(); "--undo" is taken wherever it stands.  Returns the
// arguments that are no option, for the caller to report: a word without a
// dash, an unknown letter, and text after the letter of an option that
// takes no value.
std::vector<std::string> parse_arguments(int argc, const char* const* argv,
                                         RunSettings* settings);
