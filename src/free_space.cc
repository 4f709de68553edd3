#include "free_space.h"

#include <cerrno>

#include "platform/replacement_file.h"

namespace {

// The space for a file not yet written could not be had, for the system's
// `reason`: no space, or more than the file-size limit allows.  Nothing is
// written yet, and the message says so.
Problem space_problem(const std::string& path, const std::string& reason) {
  if (reason == system_reason(EFBIG)) {
    return Problem::would_be_too_large(path, reason);
  }
  if (platform::means_no_space(reason)) {
    return Problem::no_space(path, reason);
  }
  return Problem::space_failed(path, reason);
}

// The temporary file, or in a preview the check that it could be made; a
// failure holds the system's reason, and *step says which step failed.
Problem make_temporary(bool run, platform::Env& env, OutputFile* r,
                       uint64_t space, const platform::FileStatus* like,
                       platform::Takes takes, SpaceClaims* claims,
                       platform::ReplaceStep* step) {
  if (run) {
    return r->file.create(r->place, space, like, step, takes, r->holds);
  }
  if (Problem p =
          platform::can_replace(env, r->place, like, step, takes, r->holds)) {
    return p;
  }
  *step = platform::ReplaceStep::kSpace;
  if (!claim_space(env, r->place.at(), space, claims)) {
    return Problem::failure(system_reason(ENOSPC));
  }
  if (space > env.file_size_limit()) {
    return Problem::failure(system_reason(EFBIG));
  }
  return {};
}

}  // namespace

bool claim_space(platform::Env& env, platform::Folder folder, uint64_t space,
                 SpaceClaims* claims) {
  platform::FreeSpace fs;
  if (env.free_space(folder, &fs) != 0) {
    return true;
  }
  uint64_t& same_fs = (*claims)[fs.file_system];
  same_fs += space;
  return same_fs <= fs.available;
}

Problem make_space(bool run, platform::Env& env, OutputFile* r, uint64_t space,
                   const platform::FileStatus* like, platform::Takes takes,
                   SpaceClaims* claims, const RoleProblem& role_problem) {
  platform::ReplaceStep step;
  Problem p = make_temporary(run, env, r, space, like, takes, claims, &step);
  if (!p) {
    return {};
  }
  if (step == platform::ReplaceStep::kInUse) {
    return Problem::in_use_by_program(r->path, p.reason);
  }
  if (step == platform::ReplaceStep::kSpace) {
    return space_problem(r->path, p.reason);
  }
  if (step == platform::ReplaceStep::kOwner) {
    return Problem::owner_not_kept(r->path, p.about().user, p.reason);
  }
  return role_problem(p.reason);
}
