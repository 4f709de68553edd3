#include "platform/replacement_file.h"

#include <cerrno>
#include <vector>

#include "platform/byte_file.h"
#include "platform/eintr.h"

namespace platform {
namespace {

constexpr std::string_view kTempMark = ".korvane-";
constexpr size_t kTempSuffix = 6;  // the XXXXXX that mkostemp fills in

bool is_temp_name(std::string_view name, std::string_view base) {
  if (name.size() != base.size() + kTempMark.size() + kTempSuffix ||
      name.substr(0, base.size()) != base ||
      name.substr(base.size(), kTempMark.size()) != kTempMark) {
    return false;
  }
  for (char c : name.substr(base.size() + kTempMark.size())) {
    bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                 (c >= 'a' && c <= 'z');
    if (!alnum) {
      return false;
    }
  }
  return true;
}

// Whether `name` in folder `at` is still the file `st` describes.
bool leads_to(Env& env, Folder at, const std::string& name,
              const FileStatus& st) {
  Folder entry;
  FileStatus named;
  if (env.open_entry(at, name.c_str(), &entry, &named) != 0) {
    return false;
  }
  env.close_entry(entry);
  return named.id == st.id;
}

// Removes temporary files of `target` left by a run that was killed before
// it could remove its own.  A file is taken as left over only when it is a
// regular file of ours with the exact temporary name and nobody holds its
// lock; where locks are not available nothing is removed.
void remove_left_over_temps(Env& env, const Place& target) {
  std::vector<std::string> names;
  if (env.list_folder(target.at(), &names) != 0) {
    return;
  }
  uint32_t me = env.run_user().uid;
  for (const std::string& name : names) {
    if (!is_temp_name(name, target.name)) {
      continue;
    }
    int fd = env.open(target.at(), name.c_str(), OpenFor::kReadingAndWriting);
    if (fd < 0) {
      continue;
    }
    FileStatus opened;
    // A regular file of ours, still the one under that name, and nobody
    // writing it.
    if (env.status(fd, &opened) == 0 && opened.kind == EntryKind::kRegular &&
        opened.owner == me &&
        retry_on_eintr([&] { return env.lock(fd, true, false); }) == 0 &&
        leads_to(env, target.at(), name, opened)) {
      env.unlink(target.at(), name.c_str());
    }
    env.close(fd);
  }
}

// Holds the target of a replacement until close(), into *held (-1 when
// there is none to hold: it does not exist, or no longer does, and is then
// made).  A target another program has open is in use; one that may not be
// replaced is refused at the target's step.
Problem hold_target(Env& env, const Place& target, int* held,
                    ReplaceStep* step) {
  *held = -1;
  if (!target.exists) {
    return {};
  }
  *held = env.hold(target.at(), target.name.c_str());
  if (*held < 0 && errno != ENOENT) {
    *step = errno == EBUSY ? ReplaceStep::kInUse : ReplaceStep::kTarget;
    return Problem::failure(system_reason(errno));
  }
  return {};
}

}  // namespace

bool means_no_space(const std::string& reason) {
  if (reason == system_reason(ENOSPC)) {
    return true;
  }
#ifdef EDQUOT
  if (reason == system_reason(EDQUOT)) {
    return true;
  }
#endif
  return false;
}

Problem can_replace(Env& env, const Place& target, ReplaceStep* step) {
  if (target.exists && target.status.kind != EntryKind::kRegular) {
    *step = ReplaceStep::kTarget;
    return Problem::failure(kNotRegular);
  }
  // Held and let go at once: a file the run could not hold is refused here
  // too.
  int held;
  if (Problem p = hold_target(env, target, &held, step)) {
    return p;
  }
  if (held >= 0) {
    env.close(held);
  }
  if (env.may_write(target.at(), ".") != 0) {
    *step = ReplaceStep::kFolder;
    return Problem::failure(system_reason(errno));
  }
  return {};
}

ReplacementFile::~ReplacementFile() { abandon(); }

Problem ReplacementFile::create(const Place& target, uint64_t space,
                                const FileStatus* like, ReplaceStep* step) {
  target_ = target;
  if (target.exists && target.status.kind != EntryKind::kRegular) {
    *step = ReplaceStep::kTarget;
    return Problem::failure(kNotRegular);
  }
  if (!like && target.exists) {
    like = &target.status;
  }
  has_like_ = like != nullptr;
  if (like) {
    like_ = *like;
  }
  if (Problem p = hold_target(env_, target, &hold_, step)) {
    return p;
  }
  *step = ReplaceStep::kFolder;
  if (Problem p = make_locked_temp()) {
    abandon();
    return p;
  }
  *step = ReplaceStep::kSpace;
  if (Problem p = take_space(space)) {
    abandon();
    return p;
  }
  return {};
}

Problem ReplacementFile::make_locked_temp() {
  // The file is locked before anything is written to it.  A run cleaning up
  // may take the lock first and remove the file in between; then the name no
  // longer leads to this file, and another one is made.
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp_ = target_.name + std::string(kTempMark) + "XXXXXX";
    fd_ = env_.make_temp(target_.at(), &temp_);
    if (fd_ < 0) {
      temp_.clear();
      return Problem::failure(system_reason(errno));
    }
    FileStatus mine;
    if (env_.status(fd_, &mine) != 0) {
      Problem p = Problem::failure(system_reason(errno));
      abandon();
      return p;
    }
    bool locked =
        retry_on_eintr([&] { return env_.lock(fd_, true, true); }) == 0;
    // Without locks no other run removes it either.
    if (!locked || leads_to(env_, target_.at(), temp_, mine)) {
      return {};
    }
    // Given up: the name no longer leads to this file.  When it cannot even
    // be told where the name leads, the file is most likely still there
    // under it, and goes before another is made.
    Folder entry;
    FileStatus named;
    if (env_.open_entry(target_.at(), temp_.c_str(), &entry, &named) == 0) {
      env_.close_entry(entry);
    } else if (errno != ENOENT) {
      env_.unlink(target_.at(), temp_.c_str());
    }
    env_.close(fd_);
    fd_ = -1;
  }
  temp_.clear();
  return Problem::failure(system_reason(EEXIST));
}

Problem ReplacementFile::take_space(uint64_t space) {
  if (space > env_.file_size_limit()) {
    return Problem::failure(system_reason(EFBIG));
  }
  if (space == 0) {
    return {};
  }
  int r = env_.allocate(fd_, space);
  // A file system that cannot allocate ahead leaves the space to the writes;
  // one that can but finds no space refuses here.
  if (r != 0 && r != EOPNOTSUPP && r != EINVAL) {
    return Problem::failure(system_reason(r));
  }
  return {};
}

Problem ReplacementFile::write(std::string_view bytes) {
  if (Problem p =
          write_all_at(env_, fd_, written_, bytes.data(), bytes.size())) {
    return p;
  }
  written_ += bytes.size();
  return {};
}

Problem ReplacementFile::commit() {
  // Temporary files a killed run left go now, and only now: a run that
  // stops before it replaces anything leaves every file as it was.  This
  // one is still locked, so it stays.
  remove_left_over_temps(env_, target_);
  // Cut to what was written, then given the permissions, owner and group
  // it is to have before it goes in the target's place: in that order, for
  // cutting a file clears its set-user-ID and set-group-ID bits.
  if (env_.set_length(fd_, written_) != 0 ||
      env_.take_permissions(fd_, has_like_ ? &like_ : nullptr) != 0 ||
      env_.sync(fd_) != 0) {
    return Problem::failure(system_reason(errno));
  }
  int fd = fd_;
  fd_ = -1;
  if (env_.close(fd) != 0) {
    return Problem::failure(system_reason(errno));
  }
  // Let go only now, for the rename: where holding keeps others out, nobody
  // could open the target since the checks.
  release_hold();
  if (env_.rename(target_.at(), temp_.c_str(), target_.at(),
                  target_.name.c_str(), true) != 0) {
    return Problem::failure(system_reason(errno));
  }
  temp_.clear();
  replaced_ = true;
  // The rename is on disk only once the folder is.
  if (env_.sync_folder(target_.at()) != 0) {
    return Problem::failure(system_reason(errno));
  }
  return {};
}

void ReplacementFile::release_hold() {
  if (hold_ >= 0) {
    env_.close(hold_);
    hold_ = -1;
  }
}

void ReplacementFile::abandon() {
  release_hold();
  if (fd_ >= 0) {
    env_.close(fd_);
    fd_ = -1;
  }
  if (!temp_.empty()) {
    env_.unlink(target_.at(), temp_.c_str());
    temp_.clear();
  }
}

}  // namespace platform
