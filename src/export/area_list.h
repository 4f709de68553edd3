// The area lists for a tosser's configuration, one format each, in the
// order of base/area_lists.h.  A run writes them through this table alone,
// so that a second format is a row and its functions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/area_lists.h"

struct AreaListFormat {
  // Appends the lines `record` gets, each with its line end.
  void (*append_lines)(const uint8_t* record, std::string* text);
  // Whether `line` of an existing file (without its line end) may stand in
  // such a list: the run replaces the whole file, and refuses one that
  // holds anything else.
  bool (*is_list_line)(std::string_view line);
  // What `text` holds, for the preview: "4 EchoArea, 1 NetArea and 2
  // LocalArea lines".
  std::string (*describe)(std::string_view text);
};

extern const AreaListFormat kAreaListFormats[kAreaListCount];

// The Squish area list: one "EchoArea", "NetArea" or "LocalArea" line per
// area kind of a record.  A record gets none when it is left out or has no
// message base path, else an EchoArea line, a NetArea line, both, or a
// LocalArea line, with CR LF line ends.
void append_squish_lines(const uint8_t* record, std::string* text);
bool is_squish_line(std::string_view line);
std::string describe_squish_list(std::string_view text);
