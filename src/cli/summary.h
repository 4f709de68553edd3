// The banner and the settings summary, shown before any file is touched.
#pragma once

#include <string>

#include "base/settings.h"

// The banner and one line per setting, each line starting with a line feed
// and none ending with one; the backup's line only with -b.
std::string summary_text(const RunSettings& settings,
                         const std::string& backup_path);
