// The files of a run, opened and checked before the prompt in one order,
// so that nothing is changed before every one of them is known to be what
// its role needs: the configuration file, opened, locked and read whole
// once; the descriptions list (list_file.h); the files derived from the
// records (derived_files.h) and the backups (backups.h), named, told apart
// from the others, and given their space.
#pragma once

#include <cstdint>
#include <vector>

#include "area_lists.h"
#include "backups.h"
#include "base/problem.h"
#include "base/settings.h"
#include "derived_files.h"
#include "desclist/wanted_tags.h"
#include "export/index_entry.h"
#include "platform/byte_file.h"
#include "platform/env.h"

// What a run does with its files.
enum class RunMode {
  kRun,      // changes them
  kPreview,  // opens them as a run would, but only reads
  kListing,  // reads the configuration file alone
};

struct RunFiles {
  explicit RunFiles(platform::Env& env);

  platform::Env& env;
  platform::ByteFile config;
  platform::Place config_place;  // where the walk found it
  // Where its records are read a batch at a time, had before the prompt.
  std::vector<uint8_t> batch;
  size_t record_count = 0;  // its whole records
  // The tags the run looks up, with what the list gives each.
  WantedTags tags;
  // For each list, in the order given: for a UTF-8 list, the characters
  // made "?"; else -1.
  std::vector<long> list_marked;
  DerivedFiles derived;
  AreaLists area_lists;  // those given
  Backups backups;
  // With --undo: the backup put back, the configuration file's newest
  // (backups.kept[0]->current_backup), its whole records, and where they are
  // read a batch at a time beside the file's own.
  size_t undo_record_count = 0;
  std::vector<uint8_t> undo_batch;
  // A look (a preview, a listing): the index as it was found before the
  // pass, missing where a run would make it, or compared with the records.
  bool index_missing = false;
  bool index_compared = false;
  IndexComparison index_now;

  // The backup an undo puts back.
  platform::ByteFile& undo_source() { return backups.kept[0]->current_backup; }
};

// Opens and checks the run's files in their order (the configuration file,
// its records, the list, the index, the backups' names, the same-file
// check, for an undo the backup put back, the existing area lists, the
// backups there now, the space for the files replaced).  Returns the first
// problem found; every file is as it was then, and no temporary file is
// left once `files` is gone.  A listing opens the configuration file
// alone, and looks at the index without refusing anything on its account.
//
// A missing index is made by the run, as the board's own setup program
// makes it, when the configuration file holds a whole record: a file with
// none (a list given as -c, say) still needs its index to be there.
// The area lists' notes show their texts through `show`.
Problem open_run_files(const RunSettings& settings, RunMode mode, ShowText show,
                       RunFiles* files);
