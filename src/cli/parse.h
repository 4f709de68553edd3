// Turning the command line into the run's settings.
#pragma once

#include <string>
#include <vector>

#include "base/settings.h"

// Fills `settings` from the arguments after the program name, in order; a
// repeated option overwrites the earlier one (-g adds to it).  Returns the
// arguments that are no option, for the caller to report.
std::vector<std::string> parse_arguments(int argc, const char* const* argv,
                                         RunSettings* settings);

// The number conversion of -x and -e: optional white space, one sign, digits
// up to the first other character; no digits give 0.  Values far outside the
// 16-bit range are held at +-1000000, which the checks refuse all the same.
long convert_number(const std::string& text);
