// The files a run writes whole beside the configuration file: the index
// and the area lists asked for, derived from the records as the pass
// leaves them (the backups are backups.h's).  Each is named, checked and
// given its room before the prompt (run_files.h), and put in place through
// the writer here; what went wrong is returned, for the driver to tell.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/area_lists.h"
#include "base/problem.h"
#include "export/squish_update.h"
#include "platform/byte_file.h"
#include "platform/env.h"
#include "platform/place.h"
#include "platform/replacement_file.h"

class Writer;

// A file the run writes whole, in place of the one there.
struct OutputFile {
  explicit OutputFile(platform::Env& env) : file(env) {}
  bool wanted = false;
  std::string path;                // as typed, or as derived from a name typed
  bool placed = false;             // its folder was found
  int missing = 0;                 // else the system's reason
  platform::Place place;           // where it is, or is to be
  platform::ReplacementFile file;  // made in a run only
};

struct DerivedFiles {
  explicit DerivedFiles(platform::Env& env);

  OutputFile index;
  std::unique_ptr<OutputFile> area_lists[kAreaListCount];
  // The bytes of the index, built record by record as the pass leaves the
  // records: its room is had before the prompt.
  std::string index_bytes;
  // The area lists asked for, made before the prompt: what they take from
  // the records (the tags, the paths, the kinds of the areas) the run never
  // changes, and an existing list is updated in place, not replaced.
  SquishUpdate area_lists_made[kAreaListCount];
  bool area_list_existed[kAreaListCount] = {};
  // The room each list takes: for an undo, the larger of the lists the
  // backup's records and the file's give, as an undo stopped part way
  // writes the list of the records as they stand.
  uint64_t area_list_room[kAreaListCount] = {};
  // An undo's lists made from the backup's records, and the old lists they
  // were made from: an undo that stops part of the way makes them again
  // from the records as they stand.
  std::optional<std::string> area_lists_old[kAreaListCount];

  // Adds what `record` gives the index.
  void add(const uint8_t* record);
};

// Builds the index again from the records as they stand in `config`, read
// a batch at a time into `batch`.  Fails with the system's reason when
// reading failed.
Problem derive_from_disk(platform::ByteFile& config,
                         std::vector<uint8_t>& batch, DerivedFiles* files);

// Makes the area lists asked for again from the records as they stand in
// `config`, from the old lists kept for an undo.  Fails with the system's
// reason when reading failed.
Problem remake_area_lists(platform::ByteFile& config,
                          std::vector<uint8_t>& batch, DerivedFiles* files);

// Replaces the index, and the area lists asked for, through `writer` with
// the bytes `files` holds, and returns the first problem; a file not
// replaced is left exactly as it was.
Problem replace_derived_files(DerivedFiles* files, Writer* writer);

// Leaves the area lists not yet replaced as they were, and returns what is
// to be said of each.
std::vector<Problem> leave_area_lists(DerivedFiles* files);
