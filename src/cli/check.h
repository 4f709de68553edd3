// The checks that settings pass before the banner is shown.
#pragma once

#include "base/problem.h"
#include "base/settings.h"

// Runs the checks in their order and settles each owned field's value from
// what was typed (base/settings.h).  Returns the first problem found, or
// none when every check passes.  With `settings->utf8`, the texts typed are
// taken as UTF-8 and converted to the board's code page.
Problem settle_settings(RunSettings* settings);

// The problem of a file name that Windows changes before it opens it: a
// part of the path that ends in a dot or a blank, which it drops, or a
// colon after the drive, which begins the name of one of the file's
// streams.  A run would open another file than the one named, and derive
// the names of its index and backups from the name as typed.  None for any
// other name, and none of the first kind for a name Windows takes as it is
// ("\\?\D:\LORA\SYSMSG.DAT.").  settle_settings() asks it of every file
// name, on a system that changes names (base/folders.h).
Problem changed_name_problem(const std::string& typed);
