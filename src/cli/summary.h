// The banner and the settings summary, shown before any file is touched.
#pragma once

#include "base/settings.h"

// Prints the banner and one line per setting.
void show_summary(const RunSettings& settings);
