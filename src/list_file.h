// The descriptions list (-d), opened before the prompt and streamed through
// the table of the tags the pass will look up.
#pragma once

#include "base/problem.h"
#include "base/settings.h"
#include "desclist/wanted_tags.h"
#include "platform/byte_file.h"
#include "platform/env.h"

// Opens the list `path` names (one -d) and streams it through the tags the
// pass will look up, which `tags` holds, as list number `list`: only
// tags no earlier list described take a description from it.  A list that is
// UTF-8 text with a byte of 0x80 or above, as lists are often published today,
// is read a second time converted to the board's code page, and *marked then
// says how many of its characters the code page lacks (they became "?"); else
// it stays as it was. *id tells the list apart from the run's other files.
Problem open_list(platform::Env& env, const std::string& path, uint16_t list,
                  WantedTags* tags, long* marked, platform::FileId* id);
