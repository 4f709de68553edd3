// The index, written whole beside the configuration file, derived from
// the records as the pass leaves them.  It is named, checked and given its
// space before the prompt (run_files.h), and put in place through the
// writer here; what went wrong is returned, for the driver to tell.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/problem.h"
#include "output_file.h"
#include "platform/byte_file.h"
#include "platform/env.h"

class Writer;

struct DerivedFiles {
  explicit DerivedFiles(platform::Env& env) : index(env) {}

  OutputFile index;
  // The bytes of the index, built record by record as the pass leaves the
  // records: its space is had before the prompt.
  std::string index_bytes;

  // Adds what `record` gives the index.
  void add(const uint8_t* record);
};

// Builds the index again from the records as they stand in `config`, read
// a batch at a time into `batch`.  Fails with the system's reason when
// reading failed.
Problem derive_from_disk(platform::ByteFile& config,
                         std::vector<uint8_t>& batch, DerivedFiles* files);

// Replaces the index through `writer` with the bytes `files` holds; a file
// not replaced is left exactly as it was.
Problem replace_index(DerivedFiles* files, Writer* writer);
