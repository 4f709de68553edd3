// The checks that settings pass before the banner is shown.
#pragma once

#include "base/problem.h"
#include "base/settings.h"

// Runs the checks in their order and settles each owned field's value from
// what was typed (base/settings.h).  Returns the first problem found, or
// none when every check passes.  With `settings->utf8`, the texts typed are
// taken as UTF-8 and converted to the board's code page.
Problem settle_settings(RunSettings* settings);
