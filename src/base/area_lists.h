// The area lists the tool can write for a tosser's configuration, one row
// each.  What each one's lines are is export/'s business; this is what the
// command line, the summary and the messages call them.
#pragma once

#include <cstddef>

struct AreaListKind {
  char letter;               // its option, in lower case
  const char* label;         // in the summary: "  Squish.Cfg (-s)"
  const char* noun;          // in messages: "Squish area list"
  const char* preview_noun;  // in the preview: "Squish list"
};

constexpr size_t kAreaListCount = 1;
inline constexpr AreaListKind kAreaListKinds[kAreaListCount] = {
    {'s', "  Squish.Cfg (-s)", "Squish area list", "Squish list"},
};
