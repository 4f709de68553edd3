// Turning the command line into the run's settings.
#pragma once

#include <string>
#include <vector>

#include "base/settings.h"

// Fills `settings` from the arguments after the program name, in order: the
// value of every option as typed, to be checked and settled by
// settle_settings(); "--undo" is taken wherever it stands.  `area_lists`
// are the options of the area-list formats (export/area_list.h), kept in
// the settings for the checks and the summary.  Returns the arguments that
// are no option, for the caller to report: a word without a dash, an
// unknown letter or long option, and text after the letter of an option
// that takes no value.
std::vector<std::string> parse_arguments(
    int argc, const char* const* argv,
    const std::vector<AreaListOption>& area_lists, RunSettings* settings);
