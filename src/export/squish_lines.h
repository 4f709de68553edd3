// The Squish area list: one "EchoArea", "NetArea" or "LocalArea" line per
// area kind of a record, for the tosser's configuration.
#pragma once

#include <string>

#include "record/area_record.h"

// The lines a record gets: none for an area left out or without a message
// base path, else an EchoArea line, a NetArea line, both, or a LocalArea
// line.
struct SquishKinds {
  bool echo = false;
  bool net = false;
  bool local = false;
};
SquishKinds squish_kinds(const AreaRecord& record);

// Appends those lines, each with its CR LF line end, in the order they are
// written.
void append_squish_lines(const AreaRecord& record, std::string* text);
