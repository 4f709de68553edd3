// The descriptions lists (-d), the whole life of their files: the table of
// the tags the pass will look up, filled from the records before the
// prompt; each list opened and streamed through it; the lookup the pass
// makes; and what the count says of each list.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "areas/passes.h"
#include "base/problem.h"
#include "base/settings.h"
#include "desclist/wanted_tags.h"
#include "named_file.h"
#include "platform/byte_file.h"
#include "platform/env.h"

struct DescriptionLists {
  // The tags the run looks up, with what the lists give each.
  WantedTags tags;
  // Whether the records' tags are wanted: the all-areas pass with lists.
  bool wants_record_tags = false;
  // Then the entry of each record's tag, in the order the records were
  // taken (null for a tag that never matches), so that the pass finds a
  // record's description without looking its tag up again.
  std::vector<const WantedTag*> record_tags;
  // For each list, in the order given: for a UTF-8 list, the characters
  // made "?"; else -1.  And its identity, for the same-file check.
  std::vector<long> marked;
  std::vector<platform::FileId> ids;
  // What the pass found, for the count: for each list, the tags it
  // described, of those the descriptions the areas kept, and of those
  // written the ones cut to the field; and the tags no list described.
  std::vector<long> found;
  std::vector<long> kept;
  std::vector<long> cut;
  long not_found = 0;
};

// Before the records are read: the table, with room for the tags of
// `records` records when they are wanted, and the search tag when -a asks
// for one area.  Fails with the reason the table gives.
Problem start_wanted_tags(const RunSettings& settings, size_t records,
                          DescriptionLists* lists);

// Adds the tag of `record` to the table when the records' tags are wanted.
// Fails with the reason the table gives.
Problem want_tag_of(const uint8_t* record, DescriptionLists* lists);
// The same for a caller that takes every record in turn: false, with the
// reason in *problem, when the table refuses the tag; a record whose tag is
// taken makes no Problem.
bool want_tag_of(const uint8_t* record, DescriptionLists* lists,
                 Problem* problem);

// Opens each list in the order given and streams it through the tags the
// pass will look up: only tags no earlier list described take a
// description from it.  A list that is UTF-8 text with a byte of 0x80 or
// above, as lists are often published today, is read a second time
// converted to the board's code page, and its `marked` then says how many
// of its characters the code page lacks (they became "?").  With -a, the
// lists must describe the search tag.
Problem open_descriptions(platform::Env& env, const RunSettings& settings,
                          DescriptionLists* lists);

// The lists' roles, for the same-file check.
void add_description_roles(const RunSettings& settings,
                           const DescriptionLists& lists,
                           std::vector<FileRole>* roles);

// What the lists give `tag`, and which list gave it.
std::optional<FoundDescription> look_up(const DescriptionLists& lists,
                                        std::string_view tag);
// The same for `tag`, the tag of the record `record` (from 0, in the order
// want_tag_of() took the records), through the entry kept for that record
// when it holds the same tag; the tag is looked up as above only when it
// does not.
std::optional<FoundDescription> look_up(const DescriptionLists& lists,
                                        size_t record, std::string_view tag);

// The pass had an area in hand: counts whether a list described it (and
// which list), whether the area kept its own description, and whether the
// description written was cut to the field.
void count_description(bool found, size_t list, bool kept, bool cut,
                       DescriptionLists* lists);
