// The board's area index (SYSMSG.IDX), rebuilt from the configuration file,
// and the end of the run.
//
// The index is a plain run of 22-byte entries, entry k for record k, with no
// header:
//
//   0   1        5                        17  18      20      22
//   +---+--------+------------------------+---+-------+-------+
//   | R | rextra | qwk_tag, NUL-filled    | 0 | areano| aux   |
//   +---+--------+------------------------+---+-------+-------+
//
//   R = the record's read_level, rextra = its read_extra bytes as they are,
//   areano = area_number and aux = aux_word, little-endian as in the record.
#pragma once

#include <cstdint>
#include <string>

#include "areas/area_record.h"
#include "cli/settings.h"
#include "platform/files.h"

constexpr size_t kIndexEntrySize = 22;

struct IndexEntry {
  uint8_t bytes[kIndexEntrySize];
};

IndexEntry make_index_entry(const AreaRecord& record);

// The index's path for a configuration file's: the file name's extension,
// from its last ".", becomes ".IDX".  A dot in a folder name does not count.
// False when the file name has no dot.
bool derive_index_path(const std::string& config_path, std::string* index_path);

// The files the rebuild replaces, made ready before any record changes:
// each one's temporary file exists already.
struct DerivedFiles {
  std::string index_path;  // as shown: upper-cased
  platform::ReplacementFile index;
  bool write_squish = false;
  platform::ReplacementFile squish;
};

// Replaces the index with one built from every whole record of the
// configuration file as it now stands and, when the settings ask for one,
// the Squish area list too.  Returns false when it reported a problem; a
// file not replaced is left exactly as it was.
bool rebuild_derived_files(const RunSettings& settings,
                           platform::ByteFile& config, DerivedFiles* files);
