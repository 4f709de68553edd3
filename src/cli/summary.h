// The banner and the settings summary, shown before any file is touched.
#pragma once

#include <string>
#include <string_view>

#include "base/settings.h"

// How a value typed or a name is shown on the console.
using ShowName = std::string (*)(std::string_view text);

// The banner and one line per setting, each line starting with a line feed
// and none ending with one, every value as `show` makes it.  The backups'
// line, which needs the files, is the report's, once they are checked.
std::string summary_text(const RunSettings& settings, ShowName show);
