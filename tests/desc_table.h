// A second reading of the descriptions list (FIDONET.NA and the like), for
// the tests to hold the tool's streaming scan against: the whole list's
// text in memory, and a table of every line's tag over it.  It was once
// the tool's own, and shares no code with the scan.
//
// The table is a flat array of slots, open addressing with linear probing.
// A slot holds where its line's tag starts in the text and a hash of the tag
// with the letters a to z taken as A to Z; nothing of the text is copied.
// The first line of a tag wins.  Looking a tag up gives what a scan of the
// list from its first line would give; the description is cut from the line
// only then.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct DescSlot {
  // Where the tag starts in the text; UINT32_MAX in a free slot.
  uint32_t tag_at;
  uint32_t hash;  // desc_tag_hash() of the tag
};

struct DescList {
  // The list's text: carriage returns dropped, nothing from a Ctrl-Z on.
  // At most UINT32_MAX bytes, as the slots hold 32-bit offsets into it.
  std::string text;
  // A power of two in size, never more than four fifths full (8 bytes a
  // slot: 1 MiB for 100,000 tags), or empty before the table is built.
  std::vector<DescSlot> slots;
  // How many different tags the table holds.
  size_t tags = 0;
};

// Turns a list file's bytes into its text in place, as DOS wrote it:
// nothing from the first Ctrl-Z on, and no carriage returns.
void to_text(std::string* bytes);

// Builds the table of `list->text`, replacing any earlier one.
//
// Every line is examined, the last one too when it has no line end.  A line
// is taken up to any NUL byte, and trimmed of white space at both ends; the
// tag runs up to the first space or tab, and the description is what follows,
// trimmed.  Empty lines, and lines with no space or tab or nothing after it,
// are skipped: they never hide a later line of the same tag.
void build_desc_list(DescList* list);

// The description for `tag` (letters compared without regard to case), cut
// to the description's capacity, or false when the list has none.
bool find_description(const DescList& list, std::string_view tag,
                      std::string_view* description);

// The hash the table keeps of a tag: the same for tags that differ only in
// the case of their letters.
uint32_t desc_tag_hash(std::string_view tag);
