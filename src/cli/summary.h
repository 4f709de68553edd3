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
// The configuration file's line shows after its name the file it leads to,
// `config_found`, where that is another path (through a link).
std::string summary_text(const RunSettings& settings, ShowName show,
                         const std::string& config_found = "");
