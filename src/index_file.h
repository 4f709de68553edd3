// The index (SYSMSG.IDX), the whole life of its file: found beside the
// configuration file, or where a run makes it, before the prompt; compared
// with the records for a look; given its space; built record by record as
// the pass leaves the records, and put in place after it; and what the
// count says of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/problem.h"
#include "base/settings.h"
#include "export/index_entry.h"
#include "free_space.h"
#include "output_file.h"
#include "platform/byte_file.h"
#include "platform/env.h"

class Writer;

struct IndexFile {
  explicit IndexFile(platform::Env& env) : output(env) {}

  OutputFile output;
  // Its bytes, built record by record as the pass leaves the records: the
  // memory is had before the prompt.
  std::string bytes;
  // A look (a preview, a listing): the index as it was found before the
  // pass, missing where a run would make it, or compared with the records.
  bool missing = false;
  bool compared = false;
  IndexComparison now;
  // After the pass: the index there already held the bytes built, and was
  // left as it is.
  bool already = false;

  // Adds what `record` gives the index.
  void add(const uint8_t* record);
};

// Finds the index: the name derived from the configuration file's as
// found (`config_path`: as typed, or through a link the file it leads
// to), found as the walk finds names.  Where there is none, and the
// configuration file (found as `config_place`) holds a whole record, it is
// where a run makes it: in the folder the walk looked in, named after the
// configuration file as found there (SYSMSG.DAT found as sysmsg.dat gives
// sysmsg.idx), so that the next run finds it.  A file with none (a list
// given as -c, say) still needs its index to be there.
Problem find_index(platform::Env& env, const std::string& config_path,
                   const platform::Place& config_place, size_t records,
                   IndexFile* index);

// The index of a run or a preview: found, or to be made, and an existing
// one a regular file, whose identity goes to *id.
Problem open_index(platform::Env& env, const std::string& config_path,
                   const platform::Place& config_place, size_t records,
                   IndexFile* index, platform::FileId* id);

// A look's view of the index found: missing, or how it stands against the
// configuration file's `count` whole records at `records`.
void look_at_index(platform::Env& env, const uint8_t* records, size_t count,
                   IndexFile* index);

// The memory of the index's bytes for `records` records, had before the
// prompt: a run that cannot have it stops with nothing changed.
void reserve_index(size_t records, IndexFile* index);

// The index's temporary file and its space; a new index takes the
// configuration file's mode, owner and group (`config`).
Problem make_index_space(bool run, platform::Env& env,
                         const platform::FileStatus& config, size_t records,
                         SpaceClaims* claims, IndexFile* index);

// Builds the index again from the records as they stand in `config`, read
// a batch at a time into `batch`.  Fails with the system's reason when
// reading failed.
Problem derive_index(platform::ByteFile& config, std::vector<uint8_t>& batch,
                     IndexFile* index);

// Replaces the index through `writer` with its bytes; when that fails, it
// is left exactly as it was.  An index that already holds those bytes is
// left as it is, not touched (index->already): its temporary file goes.
Problem replace_index(platform::Env& env, IndexFile* index, Writer* writer);

// What the count says of the index: whether it was put in place (or would
// be), whether it is new, its name and size, and for a preview, how the
// index there now stands against the records.
struct IndexFigures {
  bool written = false;
  bool already = false;  // left as it is: it held the bytes built
  bool created = false;  // there was none before
  std::string path;
  long bytes = 0;
  const IndexComparison* now = nullptr;
};
IndexFigures index_figures(const IndexFile& index, const Writer& writer,
                           bool look);
