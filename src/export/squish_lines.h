// The Squish area list: one "EchoArea", "NetArea" or "LocalArea" line per
// area kind of a record, for the tosser's configuration.
#pragma once

#include <string>
#include <vector>

#include "record/area_record.h"

// The list's lines for one record, without line ends, in the order they are
// written: none for an area left out or without a message base path, else an
// EchoArea line, a NetArea line, both, or a LocalArea line.
std::vector<std::string> squish_lines(const AreaRecord& record);
