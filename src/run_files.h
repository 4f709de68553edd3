// The files of a run, and the configuration file among them: opened,
// locked and read whole once before the prompt, its records kept for the
// pass.  The files are checked in one order, so that nothing is changed
// before every one of them is known to be what its role needs:
// the configuration file and its records, the descriptions lists
// (descriptions.h), the index (index_file.h), the names told apart, for an
// undo the backup put back (undo.h), the area lists (area_lists.h), the
// backups (backups.h), and the free space of the files replaced
// (free_space.h).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "area_lists.h"
#include "areas/passes.h"
#include "backups.h"
#include "base/problem.h"
#include "base/settings.h"
#include "descriptions.h"
#include "export/listing.h"
#include "index_file.h"
#include "platform/byte_file.h"
#include "platform/env.h"
#include "undo.h"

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
  // Its path from the working folder as found, which the names of the
  // files made beside it are derived from: as typed, or through a link the
  // file the link leads to (found_path, named_file.h).
  std::string config_found;
  // Its whole records, read once before the prompt and kept for the pass
  // (at most 16 MiB, as a board has at most 32,767 areas): record_count
  // of them.
  std::unique_ptr<uint8_t[]> records;
  size_t record_count = 0;
  // Where a file is read a batch at a time after the prompt (a backup
  // copied, an undo's records), had before it.
  std::vector<uint8_t> batch;
  DescriptionLists descriptions;
  IndexFile index;
  AreaLists area_lists;  // those given
  Backups backups;
  // Told before the prompt: a file named after the configuration file as
  // typed, beside the link that leads to it, which the run does not use;
  // and the temporary files a killed run left beside the run's files.
  std::vector<Problem> beside_link;
  Problem earlier_run;
  // With --undo: the backup put back (backups.kept[0]->current_backup: the
  // one chosen, else the newest) and its records.
  UndoRecords undo;

  // The backup an undo puts back.
  platform::ByteFile& undo_source() { return backups.kept[0]->current_backup; }
  // Its name as shown; once `rotated` in a run, where it waits above every
  // number while its records are put back.
  const std::string& undo_source_path(bool rotated) const {
    const KeptFile& k = *backups.kept[0];
    return rotated && k.rotated ? k.parking_path : k.present_path();
  }
};

// Finds where the configuration file is, before the summary shows it:
// files->config_place and files->config_found.
Problem place_config(const RunSettings& settings, RunFiles* files);

// Opens and checks the run's files in their order, the configuration file
// placed (place_config).  Returns the first
// problem found; every file is as it was then, and no temporary file is
// left once `files` is gone.  A listing opens the configuration file
// alone, and looks at the index without refusing anything on its account.
// The area lists' notes show the lists' names through `show_name` and
// their texts from the files through `show`.
Problem open_run_files(const RunSettings& settings, RunMode mode,
                       ShowText show_name, ShowText show, RunFiles* files);

// After the prompt, before anything changes: the configuration file must
// be as its records were read (the lock holds other runs out, not the board
// itself), else the run stops with nothing changed.
Problem config_as_read(const RunSettings& settings, const RunFiles& files);

// Closes the configuration file after the run, its lock let go; fails with
// the system's reason.
Problem close_config(RunFiles* files);

// The records of the configuration file a batch at a time, for a pass:
// those read before the prompt, which the pass changes in place.
NextRecords config_records(RunFiles* files);
