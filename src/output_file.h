// A file the run writes whole, in place of the one there: the index, an
// area list, a backup.  Where it goes is found before the prompt
// (place_output, named_file.h), and its temporary file made and given its
// space there (free_space.h).
#pragma once

#include <string>
#include <string_view>

#include "base/problem.h"
#include "platform/byte_file.h"
#include "platform/env.h"
#include "platform/place.h"
#include "platform/replacement_file.h"

struct OutputFile {
  explicit OutputFile(platform::Env& env) : file(env) {}
  std::string path;                // as typed, or as derived from a name typed
  bool placed = false;             // its folder was found
  int missing = 0;                 // else the system's reason
  platform::Place place;           // where it is, or is to be
  platform::ReplacementFile file;  // made in a run only
  // How the file there is held from the checks to its rename: alone,
  // unless the run reads it meanwhile itself.
  platform::Holds holds = platform::Holds::kAlone;
};

// The problem of writing `file` that `failed` says: a file replaced by
// another program during the run says so, else the system's reason.
inline Problem writing_problem(const OutputFile& file, const Problem& failed) {
  if (file.file.swapped()) {
    return Problem::replaced_during_run(file.path);
  }
  return Problem::error_writing(file.path, failed.reason);
}

// Whether the file there holds exactly `bytes`, read in pieces; false when
// there is none, or it cannot be read (it is then written).
bool holds_already(platform::Env& env, const OutputFile& file,
                   std::string_view bytes);

// Whether `file` holds exactly `bytes`, read in pieces; fails with the
// system's reason when reading failed.
Problem same_as_bytes(platform::ByteFile& file, std::string_view bytes,
                      bool* same);

// Once a run has put its files in place: the temporary files of `file` a
// killed run left go, also when this run leaves the file as it is.
inline void remove_left_overs(platform::Env& env, const OutputFile& file) {
  if (file.placed) {
    platform::remove_left_over_temps(env, file.place);
  }
}
