// A file the run replaces whole (the index, an area list, the backup), and
// the room it needs, found before the prompt.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "base/problem.h"
#include "platform/env.h"
#include "platform/replacement_file.h"

// What a run does with its files.
enum class RunMode {
  kRun,      // changes them
  kLook,     // opens them as a run would, but only reads (the preview)
  kListing,  // reads the configuration file alone
};

// A file the run replaces whole.
struct Replaced {
  explicit Replaced(platform::Env& env) : file(env) {}
  bool wanted = false;
  std::string path;   // as typed, or as derived from a name typed
  std::string found;  // where it is, or is to be
  platform::ReplacementFile file;  // made in a run only
};

// The room each file system has left, as the files replaced take it.
using RoomTaken = std::map<uint64_t, uint64_t>;

// Makes the temporary file of `r` and gives it `room` bytes, with the mode
// and owner of `like` when given; a preview only makes sure that it could,
// and that the room is there (`taken` sums the rooms asked of each file
// system).  On failure, *step says which step failed, and *folder names
// the folder.
bool make_room(RunMode mode, platform::Env& env, Replaced* r, uint64_t room,
               const struct stat* like, RoomTaken* taken,
               platform::ReplaceStep* step, std::string* folder,
               std::string* err);

// An existing area list of kind `i` holds only the lines of such a list:
// -s pointed at the tosser's own configuration must not replace it.
Problem check_area_list(platform::Env& env, size_t i, const Replaced& r);
