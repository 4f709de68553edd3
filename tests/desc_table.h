// The tests' own reading of a descriptions list (FIDONET.NA and the like),
// to hold the tool's streaming scan against.  It is written from the list's
// format alone and shares no code with the scan: the whole list is read
// into memory, cut into lines, and every line that gives a description
// goes into an ordered map from its tag to that description.
//
// The format, as a board's operator gets it from a network:
//   - a UTF-8 byte order mark at the very start is no text;
//   - a Ctrl-Z ends the list;
//   - carriage returns count for nothing, wherever they stand;
//   - lines end at a line feed, and the last one also without;
//   - a line counts up to a NUL, and white space (tab, line feed, vertical
//     tab, form feed, carriage return, space) around it does not count;
//   - the tag runs up to the first space or tab, the description is the
//     rest without the white space before it, and a record keeps its
//     first 69 bytes;
//   - a line without a description gives nothing;
//   - tags that differ only in the case of the letters a to z are one tag,
//     and its first line with a description wins.
#pragma once

#include <map>
#include <string>
#include <string_view>

// Each tag the list describes, with a to z taken as A to Z, and the
// description its first line gives, cut to what a record keeps.
using DescList = std::map<std::string, std::string>;

// The list's text: its bytes without a byte order mark at the start,
// nothing from the first Ctrl-Z on, and no carriage returns.
std::string list_text(std::string_view bytes);

// Reads the list whose bytes are `bytes`.
DescList read_desc_list(std::string_view bytes);

// The description the list gives `tag`, letters a to z compared without
// regard to case, or false when it gives none.
bool find_description(const DescList& list, std::string_view tag,
                      std::string_view* description);
