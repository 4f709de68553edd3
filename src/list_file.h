// The descriptions list of a run, read before the prompt.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/problem.h"
#include "base/settings.h"
#include "desclist/wanted_tags.h"
#include "platform/byte_file.h"
#include "platform/env.h"

// Opens the list -d names and streams it through the tags the pass will
// look up, which `tags` holds.  A list that is UTF-8 text with a byte of 0x80 or above, as
// lists are often published today, is read a second time converted to the
// board's code page, and *marked then says how many of its characters the
// code page lacks (they became "?"); else it stays as it was.
Problem open_list(platform::Env& env, const RunSettings& settings,
                  WantedTags* tags, long* marked, platform::FileId* id);
