// One line of a descriptions list as it is read, perhaps across several
// pieces of the list: the part of the scan that looks at bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "desclist/wanted_tags.h"

// How far the line in hand has been read.  A line is read byte by byte only
// up to its tag, and past it only for a wanted tag still without a
// description, whose description is copied a stretch at a time; it may be
// read in several calls, as it can lie across any number of pieces.
enum class Phase {
  kLead,  // white space before the tag
  kTag,
  kGap,   // white space between the tag and the description
  kDesc,  // the description, kept up to its cut
  kDone,  // the description is known; the rest of the line does not matter
  kSkip,  // the line gives nothing the table wants
};

struct Line {
  Phase phase = Phase::kLead;
  size_t tag_size = 0;
  size_t desc_size = 0;
  // A byte other than white space follows the kept bytes of the
  // description: the cut falls inside it.  Either way the kept bytes are
  // trimmed at their end.
  bool more = false;
  WantedEntry* entry = nullptr;  // the wanted entry of the tag, from kGap on
  // Upper-cased, with a byte more to tell a tag too long, and the hash of
  // the bytes so far.
  char tag[kLongestTag + 1];
  uint64_t tag_hash = kTagHashStart;
  char desc[kFoundDescriptionMost];
};

// Reads the bytes [p, e) of the line in hand, which hold no line feed of
// the list (the scan finds where each line ends first; in a converted line
// a line feed is a byte like any other), looking its tag up in `tags` as
// soon as it is complete.
void feed_line(WantedTags* tags, Line* line, const char* p, const char* e);

// The same for the list's own bytes [p, e), which go on with the line in
// hand and may hold the line feeds of any number of lines: each line that
// ends in them is read and finished, as finish_line() does, and the last,
// which may go on past `e`, is left in hand.  Each line's end is found
// first, and the line read up to it only as far as it matters.
void feed_list_lines(WantedTags* tags, Line* line, uint16_t list, const char* p,
                     const char* e);

// The line in hand has ended: its description, if it has one, goes to its
// entry in `tags` as the list `list` gave it, and the next line starts
// afresh.
void finish_line(WantedTags* tags, Line* line, uint16_t list);
