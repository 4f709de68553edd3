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
  size_t record_count = 0;  // its whole records
  uint64_t area_list_room[kAreaListCount] = {};  // the bytes each list takes
  bool use_list = false;
  // The tags the run looks up, with what the list gives each.
  WantedTags tags;
  long list_marked = -1;  // UTF-8 list: characters made "?"; else -1
  Replaced index;
  // The bytes of the index and of the area lists, built by the pass: their
  // room is taken before the prompt.
  std::string index_bytes;
  std::string area_list_bytes[kAreaListCount];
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

// How many records are read, and written back, at a time.
constexpr size_t kRecordsPerBatch = 512;
