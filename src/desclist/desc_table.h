// The descriptions list (FIDONET.NA and the like): lines of an area tag, a
// space or tab, and the area's description.  The table is built from the
// list's text, as given; reading the file is not its business.
//
// The list is read once into a table keyed by the tag with its letters
// folded to upper case; the first line of a tag wins.  Looking a tag up in it
// gives what a scan of the list from its first line would give.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

struct DescList {
  // The list's text: carriage returns dropped, nothing from a Ctrl-Z on.
  std::string text;
  // The same with the letters a to z upper-cased: the table's keys point
  // into it.
  std::string folded;
  // Folded tag -> its description in `text`, cut to the description's
  // capacity.
  std::unordered_map<std::string_view, std::string_view> by_tag;

  DescList() = default;
  // The views point into the strings above, so a list is never copied.
  DescList(const DescList&) = delete;
  DescList& operator=(const DescList&) = delete;
};

// Builds `list->by_tag` from `list->text`.
//
// Every line is examined, the last one too when it has no line end.  A line
// is taken up to any NUL byte, and trimmed of white space at both ends; the
// tag runs up to the first space or tab, and the description is what follows,
// trimmed.  Empty lines and lines with no space or tab are skipped.
void build_desc_list(DescList* list);

// The description for `tag` (letters compared without regard to case), or
// false when the list has none.
bool find_description(const DescList& list, std::string_view tag,
                      std::string_view* description);
