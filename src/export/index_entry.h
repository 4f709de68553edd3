// The board's area index (SYSMSG.IDX): one entry per area record, its
// layout in record/layout.h.
#pragma once

#include <cstdint>
#include <string>

#include "record/area_record.h"
#include "record/layout.h"

struct IndexEntry {
  uint8_t bytes[kIndexEntrySize];
};

IndexEntry make_index_entry(const AreaRecord& record);

// Appends the entry of `record` to the index's bytes.
void append_index_entry(const AreaRecord& record, std::string* index);

// The index's path for a configuration file's: the file name's extension,
// from its last ".", becomes ".IDX".  A dot in a folder name does not count.
// False when the file name has no dot.
bool derive_index_path(const std::string& config_path, std::string* index_path);
