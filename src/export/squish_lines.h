// The Squish area list: one "EchoArea", "NetArea" or "LocalArea" line per
// area kind of a record, for the tosser's configuration.
#pragma once

#include <string>
#include <vector>

#include "record/area_record.h"

// Appends the list's lines for one record, each with its CR LF line end, in
// the order they are written: none for an area left out or without a
// message base path, else an EchoArea line, a NetArea line, both, or a
// LocalArea line.
void append_squish_lines(const AreaRecord& record, std::string* text);

// The same lines, without their line ends.
std::vector<std::string> squish_lines(const AreaRecord& record);
