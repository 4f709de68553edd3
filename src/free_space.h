// The free space the files a run replaces take, had before the prompt: a
// run makes each temporary file and gives it its size on the file system,
// a preview makes sure that it could, and both sum what they ask of each
// file system, so that a run that cannot have it all stops with nothing
// changed.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "base/problem.h"
#include "output_file.h"
#include "platform/env.h"
#include "platform/replacement_file.h"

// The space asked of each file system so far, by its id, as the files
// replaced take it.
using SpaceClaims = std::map<uint64_t, uint64_t>;

// Adds `space` bytes to what the run asks of the file system `folder` is on
// (`claims` sums them by file system), and tells whether it has them.
// Where the file system cannot be asked, the writes will tell.
bool claim_space(platform::Env& env, platform::Folder folder, uint64_t space,
                 SpaceClaims* claims);

// The problem of an output file's role, from the system's reason: the
// index's, an area list's, a backup's.
using RoleProblem = std::function<Problem(const std::string& reason)>;

// Makes the temporary file of `r` and gives it `space` bytes, with what
// `takes` says of `like` when given (its mode, owner and group, or its mode
// alone); a preview (`run` false) only makes sure that it could, and that
// the space is there.  A file another program
// holds open is in use; for want of space, the problem says which want
// (no space, the file-size limit, another reason); an owner not kept says
// so; any other failure is `role_problem`'s.
Problem make_space(bool run, platform::Env& env, OutputFile* r, uint64_t space,
                   const platform::FileStatus* like, platform::Takes takes,
                   SpaceClaims* claims, const RoleProblem& role_problem);
