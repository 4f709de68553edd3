// The board's area index (SYSMSG.IDX): one entry per area record, its
// layout in record/layout.h.
#pragma once

#include <cstdint>
#include <string>

#include "record/layout.h"

struct IndexEntry {
  uint8_t bytes[kIndexEntrySize];
};

IndexEntry make_index_entry(const uint8_t* record);

// Appends the entry of `record` to the index's bytes.
void append_index_entry(const uint8_t* record, std::string* index);
