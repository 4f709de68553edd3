// The files of a run, opened and checked before any of them changes.
#pragma once

#include <string>

#include "base/settings.h"
#include "desclist/desc_table.h"
#include "platform/byte_file.h"
#include "platform/env.h"
#include "platform/replacement_file.h"

// What a run does with its files.
enum class RunMode {
  kRun,      // changes them
  kPreview,  // -n: opens them as a run would, but only reads
  kListing,  // -l: reads the configuration file alone
};

struct RunFiles {
  explicit RunFiles(platform::Env& env)
      : config(env), index(env), squish(env) {}

  platform::ByteFile config;
  bool use_list = false;
  DescList list;
  std::string index_path;           // as shown: upper-cased
  platform::ReplacementFile index;  // made ready in a run only
  bool write_squish = false;
  platform::ReplacementFile squish;  // made ready in a run only
};

// Makes sure, in this order, that every phase can do its work: the
// configuration file opens and is ours alone, the list opens, the index
// exists and can be replaced, no file is named twice, and the Squish list
// can be replaced.  A preview checks the same without making the
// temporary files, and a listing needs the configuration file alone.  The
// first check that fails prints its message and makes this return false;
// nothing has been changed then.
bool open_run_files(platform::Env& env, const RunSettings& settings,
                    RunMode mode, RunFiles* files);
