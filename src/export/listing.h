// The areas as a table, one line per record, for reading and for grep and
// awk: every column is one word ("-" where a record holds nothing), and
// the description, which may hold spaces, comes last and whole.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Shows a text of the file on the console: it takes the bytes of the text
// and gives them back as the console shows them.
using ShowText = std::string (*)(std::string_view text);

// The header line, with its line end.
std::string listing_header();

// The line of one record, with its line end; its texts shown by `show`.
std::string listing_line(const uint8_t* record, ShowText show);
