// The files of a run, opened and checked before the prompt, in one order:
// nothing is changed before every one of them is known to be what its role
// needs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/problem.h"
#include "base/settings.h"
#include "desclist/wanted_tags.h"
#include "platform/byte_file.h"
#include "platform/env.h"
#include "platform/replacement_file.h"
#include "replaced.h"

struct RunFiles {
  explicit RunFiles(platform::Env& env);

  platform::Env& env;
  platform::ByteFile config;
  // The configuration file's whole records, as read; the pass changes them
  // in place.
  std::unique_ptr<uint8_t[]> records;
  size_t record_count = 0;
  size_t byte_count = 0;  // the whole file, a trailing piece with it
  bool use_list = false;
  // The tags the run looks up, with what the list gives each.
  WantedTags tags;
  long list_marked = -1;  // UTF-8 list: characters made "?"; else -1
  Replaced index;
  std::unique_ptr<Replaced> area_lists[kAreaListCount];
  Replaced backup;
};

// Opens and checks the run's files in their order (the configuration file,
// its records, the list, the index, the backup's name, the same-file check,
// the existing area lists, the room for the files replaced).  Returns the
// first problem found; every file is as it was then, and no temporary file
// is left once `files` is gone.
Problem open_run_files(const RunSettings& settings, RunMode mode,
                       RunFiles* files);

// Reads the configuration file's whole records again, as they now stand on
// disk.
bool reread_records(RunFiles* files, std::string* err);
