// The banner and the settings summary, shown before any file is touched.
#pragma once

#include <string>

#include "base/settings.h"

// The banner and one line per setting, each line starting with a line feed
// and none ending with one.  The backups' line, which needs the files, is
// the report's, once they are checked.
std::string summary_text(const RunSettings& settings);
