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

// How an index on disk stands against the entries the records give.
struct IndexComparison {
  uint64_t wanted = 0;     // the entries the records give
  uint64_t held = 0;       // the whole entries the index holds
  uint64_t trailing = 0;   // bytes after them, fewer than an entry
  uint64_t differing = 0;  // of the entries both have, those that differ

  // Whether the index is exactly the records' entries.  A trailing piece
  // shorter than an entry makes the counts differ.
  bool describes() const {
    return held == wanted && trailing == 0 && differing == 0;
  }
};

// Of the whole entries that both `wanted`, entries the records give, and
// `held`, the same stretch of an index, have, how many differ.
uint64_t differing_entries(std::string_view wanted, std::string_view held);
