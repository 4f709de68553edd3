// The areas as a table, one line per record, for reading and for grep and
// awk: every column is one word ("-" where a record holds nothing), and
// the description, which may hold spaces, comes last and whole.
#pragma once

#include <string>

#include "record/area_record.h"

// The header line, with its line end.
std::string listing_header();

// The line of one record, with its line end.
std::string listing_line(const AreaRecord& record);
