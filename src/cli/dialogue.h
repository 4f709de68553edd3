// What the operator sees before any file is touched: the usage screen, the
// banner, the settings summary and the confirmation.
#pragma once

#include "cli/settings.h"

// Prints the usage screen, waits for a key and prints the examples.
void show_usage();

// Prints the banner and one line per setting.
void show_summary(const RunSettings& settings);

// Asks "Okay to continue? "; true when the answer is Y or y.  Any other
// answer, or the end of input, prints "Operation aborted." and gives false.
bool confirm_run();
