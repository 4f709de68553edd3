// One line of a descriptions list as it is read, perhaps across several
// pieces of the list: the part of the scan that looks at bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "desclist/wanted_tags.h"

// How far the line in hand has been read.  A line is read byte by byte only
// up to its tag, and past it only for a wanted tag still without a
// description; it may be read in several calls, as it can lie across any
// number of pieces.
enum class Phase : uint8_t {
  kLead,  // white space before the tag
  kTag,
  kLookup,  // the tag is complete, and not yet looked up
  kGap,     // white space between the tag and the description
  kDesc,    // the description, kept up to its cut
  kDone,    // the description is known; the rest of the line does not matter
  kSkip,    // the line gives nothing the table wants
};

struct Line {
  Phase phase = Phase::kLead;
  uint8_t tag_size = 0;
  uint8_t desc_size = 0;
  // A byte other than white space follows the kept bytes of the
  // description, so the cut falls inside it and the kept bytes stand as
  // they are; without one they are trimmed at the end of the line.
  bool more = false;
  int entry = -1;  // the wanted entry of the tag, from kGap on
  // Upper-cased, copied a word at a time, with room for the hash to read
  // whole words.
  char tag[kPaddedTagMost];
  char desc[kFoundDescriptionMost];
};

// Reads the bytes [p, e) of the line in hand, which hold no line feed, and
// gives where it stopped: at `e`, or just after the tag's blank when the
// tag is complete and must be looked up (kLookup), or wherever the rest of
// the line stopped mattering (kDone, kSkip).
const char* feed_line(Line* line, const char* p, const char* e);

// Looks up the complete tag of `line`, whose hash is `hash`: a wanted tag
// without a description goes on to its description, any other skips the
// rest of the line.
void look_up_tag(const WantedTags& tags, Line* line, uint64_t hash);

// Reads the bytes [p, e) of the line in hand, looking its tag up as soon as
// it is complete.
void feed_and_look_up_line(const WantedTags& tags, Line* line, const char* p,
                      const char* e);

// The line in hand has ended: its description, if it has one, goes to its
// entry, and the next line starts afresh.
void finish_line(WantedTags* tags, Line* line);
