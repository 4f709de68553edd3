// The board's area index (SYSMSG.IDX): one entry per area record, its
// layout in record/layout.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "record/layout.h"

struct IndexEntry {
  uint8_t bytes[kIndexEntrySize];
};

IndexEntry make_index_entry(const uint8_t* record);

// Appends the entry of `record` to the index's bytes.
void append_index_entry(const uint8_t* record, std::string* index);

// How the bytes of an index on disk stand against the entries the records
// give, compared a piece at a time.
struct IndexComparison {
  uint64_t wanted = 0;     // the entries the records give
  uint64_t held = 0;       // the whole entries the index holds
  uint64_t trailing = 0;   // bytes after them, fewer than an entry
  uint64_t differing = 0;  // of the entries both have, those that differ
  bool entry_differs = false;  // the entry compared so far, not yet whole

  // Whether the index is exactly the records' entries.  A trailing piece
  // shorter than an entry makes the counts differ.
  bool describes() const {
    return held == wanted && trailing == 0 && differing == 0;
  }
};

// Compares `piece`, the next bytes of an index after those compared into
// *c before, with `entries`, the index the records give.
void compare_index_piece(std::string_view entries, std::string_view piece,
                         IndexComparison* c);
