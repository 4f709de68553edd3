// Finding files by the names a DOS board uses on a case-sensitive file
// system: SYSMSG.DAT finds sysmsg.dat.
#pragma once

#include <string>

#include "platform/env.h"

namespace platform {

// Finds an existing file for `typed`.  The name as typed wins when it exists;
// otherwise each component of the path is matched in its folder ignoring the
// case of the letters a to z (an exact match first, then the first match in
// byte order).  Returns false when no such file exists.
bool find_file(Env& env, const std::string& typed, std::string* found);

// Finds where a file that may not exist yet lives: its folder is found as by
// find_file, and its last component is an existing file's name matched as
// above, or the name as typed.  False when the folder is not found.
bool find_new_file(Env& env, const std::string& typed, std::string* found);

}  // namespace platform
