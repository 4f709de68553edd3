// The files named on the command line or derived from those names: where
// a name leads, found by the walk of platform/place.h, the problem the run
// reports when the walk may not go there, and the check that no two roles
// of a run name one file.
#pragma once

#include <string>
#include <vector>

#include "base/problem.h"
#include "output_file.h"
#include "platform/byte_file.h"
#include "platform/env.h"
#include "platform/place.h"

// The problem of a file that cannot be opened in its role, from its name
// and the system's reason: Problem::config_not_opened and the like.
using NotOpened = Problem (*)(std::string name, std::string reason);

// The problem of a walk for `typed` refused on its own account: a folder
// others can write, another user's link.  `why` is no refusal of the
// system's.
Problem way_problem(const std::string& typed, const platform::WayRefusal& why);

// Finds where `typed` leads; a refusal of the system is `not_opened`'s,
// with the system's reason, and any other is way_problem()'s.
Problem locate_or_refuse(platform::Env& env, const std::string& typed,
                         platform::Place* place, NotOpened not_opened);

// The path of the file `typed` leads to (found as `place`), from the
// working folder, for the names derived from it and the messages that show
// where they go: the name as typed, but where the walk followed a link the
// file the link leads to ("../dosc/LORA/SYSMSG.DAT"), so that the files
// made beside it go where the board reads them.
std::string found_path(platform::Env& env, const std::string& typed,
                       const platform::Place& place);

// Where a file to be replaced is to go.  A folder missing on the way is
// noted (r->placed false, r->missing the system's reason), and told when
// the file would be written; any other refusal of the walk is the problem.
Problem place_output(platform::Env& env, OutputFile* r);

// Whether two places name one file: one that exists, or one name in one
// folder that differs at most in the case of its letters, as the walk
// matches names.
bool one_file(const platform::Place& a, const platform::Place& b);

// A file of more whole records than a board has areas is no board: told
// from its size alone, before a record is read, so that a file far larger
// is neither walked nor written back.
Problem board_sized(const std::string& name, const platform::ByteFile& file);

// A file of the run in its role, for the same-file check.
struct FileRole {
  const std::string* name;  // as typed, or as derived
  const char* role;         // "-c", "-d", "index", "-s", "-b", "--undo"
  platform::FileId id;      // when it exists
  bool exists;
  const platform::Place* place;  // where it is to be made, when it does not
};

// No file named twice, or a run would write one over another: the first
// two roles of `roles` that are one file.
Problem same_files(const std::vector<FileRole>& roles);
