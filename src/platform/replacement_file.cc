#include "platform/replacement_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/byte_file.h"
#include "platform/eintr.h"

namespace platform {
namespace {

constexpr std::string_view kTempMark = ".korvane-";
constexpr size_t kTempSuffix = 6;  // the XXXXXX that mkostemp fills in

// A temporary file's name for a target named `base`, the target's name
// matched as the system matches names (in any case on Windows).
bool is_temp_name(std::string_view name, std::string_view base) {
  if (name.size() != base.size() + kTempMark.size() + kTempSuffix ||
      !same_name(name.substr(0, base.size()), base) ||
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

// Where `name` in folder `at` leads: 1 to the file `id`, 0 to another file
// or to none, -1 (errno set) when that cannot be told (out of descriptors,
// say).
int leads_to(Env& env, Folder at, const std::string& name, const FileId& id) {
  Folder entry;
  FileStatus named;
  if (env.open_entry(at, name.c_str(), &entry, &named) != 0) {
    return errno == ENOENT ? 0 : -1;
  }
  env.close_entry(entry);
  return named.id == id ? 1 : 0;
}

// Whether the file `name` beside `target` is a temporary file a killed run
// left: a regular file of ours with the exact temporary name whose lock
// nobody holds (any such file, for a privileged run: where it works, root
// owns the folder and nobody else can write it, so a file there is a
// privileged run's, which gave it the owner of the file it was to
// replace).  It is opened as `mode` says, and its lock taken as `exclusive`
// says; where locks are not available, none is.  *fd gets the file opened
// (-1 for none), for the caller to close; *status its status.
bool is_left_over(Env& env, const Place& target, const std::string& name,
                  OpenFor mode, bool exclusive, int* fd, FileStatus* status) {
  *fd = -1;
  if (!is_temp_name(name, target.name)) {
    return false;
  }
  *fd = env.open(target.at(), name.c_str(), mode);
  if (*fd < 0) {
    return false;
  }
  RunUser user = env.run_user();
  // A regular file of ours, still the one under that name, and nobody
  // writing it.
  return env.status(*fd, status) == 0 && status->kind == EntryKind::kRegular &&
         (status->owner == user.uid || user.privileged) &&
         retry_on_eintr([&] { return env.lock(*fd, exclusive, false); }) == 0 &&
         leads_to(env, target.at(), name, status->id) == 1;
}

// Removes temporary files of `target` left by a run that was killed before
// it could remove its own (is_left_over()), but for `own`, the run's own.
void remove_left_over_temps(Env& env, const Place& target,
                            const std::string& own) {
  std::vector<std::string> names;
  if (env.list_folder(target.at(), &names) != 0) {
    return;
  }
  for (const std::string& name : names) {
    if (name == own) {
      continue;
    }
    int fd;
    FileStatus opened;
    if (is_left_over(env, target, name, OpenFor::kReadingAndWriting, true, &fd,
                     &opened)) {
      env.unlink(target.at(), name.c_str());
    }
    if (fd >= 0) {
      env.close(fd);
    }
  }
}

// Holds the target of a replacement until close(), into *held (-1 when
// there is none to hold: it does not exist, or no longer does, and is then
// made).  A target another program has open is in use; one that may not be
// replaced is refused at the target's step.
Problem hold_target(Env& env, const Place& target, Holds holds, int* held,
                    ReplaceStep* step) {
  *held = -1;
  if (!target.exists) {
    return {};
  }
  *held = env.hold(target.at(), target.name.c_str(),
                   holds == Holds::kSharingReading);
  if (*held < 0 && errno != ENOENT) {
    *step = errno == EBUSY ? ReplaceStep::kInUse : ReplaceStep::kTarget;
    return Problem::failure(system_reason(errno));
  }
  return {};
}

}  // namespace

void remove_left_over_temps(Env& env, const Place& target) {
  remove_left_over_temps(env, target, "");
}

std::vector<LeftOver> left_over_temps(Env& env, const Place& target) {
  std::vector<LeftOver> found;
  std::vector<std::string> names;
  if (env.list_folder(target.at(), &names) != 0) {
    return found;
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    int fd;
    FileStatus opened;
    // Looked at only: a shared lock, which a run writing it keeps out.
    if (is_left_over(env, target, name, OpenFor::kReading, false, &fd,
                     &opened)) {
      found.push_back({name, opened.modified_seconds});
    }
    if (fd >= 0) {
      env.close(fd);
    }
  }
  return found;
}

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

Problem can_replace(Env& env, const Place& target, const FileStatus* like,
                    ReplaceStep* step, Takes takes, Holds holds) {
  if (target.exists && target.status.kind != EntryKind::kRegular) {
    *step = ReplaceStep::kTarget;
    return Problem::failure(kNotRegular);
  }
  // Held and let go at once: a file the run could not hold is refused here
  // too.
  int held;
  if (Problem p = hold_target(env, target, holds, &held, step)) {
    return p;
  }
  if (held >= 0) {
    env.close(held);
  }
  if (env.may_write(target.at(), ".") != 0) {
    *step = ReplaceStep::kFolder;
    return Problem::failure(system_reason(errno));
  }
  if (!like && target.exists) {
    like = &target.status;
  }
  RunUser user = env.run_user();
  if (like && takes == Takes::kModeOwnerAndGroup && user.privileged &&
      !user.gives_files_away && like->owner != user.uid) {
    *step = ReplaceStep::kOwner;
    return Problem::owner_not_kept("", env.user_name(like->owner),
                                   system_reason(EPERM));
  }
  return {};
}

ReplacementFile::~ReplacementFile() { abandon(); }

Problem ReplacementFile::create(const Place& target, uint64_t space,
                                const FileStatus* like, ReplaceStep* step,
                                Takes takes, Holds holds) {
  target_ = target;
  owner_too_ = takes == Takes::kModeOwnerAndGroup;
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
  if (Problem p = hold_target(env_, target, holds, &hold_, step)) {
    return p;
  }
  *step = ReplaceStep::kFolder;
  if (Problem p = make_locked_temp()) {
    abandon();
    return p;
  }
  *step = ReplaceStep::kOwner;
  if (Problem p = has_like_ ? take_owner(step) : Problem()) {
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
    id_ = mine.id;
    bool locked =
        retry_on_eintr([&] { return env_.lock(fd_, true, true); }) == 0;
    // Without locks no other run removes it either.
    int leads = locked ? leads_to(env_, target_.at(), temp_, mine.id) : 1;
    if (leads == 1) {
      return {};
    }
    // When it cannot even be told where the name leads, the file is most
    // likely still there under it, and goes; the system's reason is the
    // run's, for another file would meet it too.
    if (leads < 0) {
      Problem p = Problem::failure(system_reason(errno));
      abandon();
      return p;
    }
    // Given up: the name no longer leads to this file.
    env_.close(fd_);
    fd_ = -1;
  }
  temp_.clear();
  return Problem::failure(system_reason(EEXIST));
}

Problem ReplacementFile::take_owner(ReplaceStep* step) {
  RunUser user = env_.run_user();
  // The reason is had before the owner's name, whose look-up may set errno.
  if (owner_too_ && env_.take_owner(fd_, like_) != 0 && user.privileged) {
    std::string reason = system_reason(errno);
    return Problem::owner_not_kept("", env_.user_name(like_.owner), reason);
  }
  FileStatus mine;
  if (env_.status(fd_, &mine) != 0) {
    // The temporary file's own status: a step of its making.
    *step = ReplaceStep::kFolder;
    return Problem::failure(system_reason(errno));
  }
  // A privileged run that gave the file away may still be one that cannot
  // set the mode of another's file (a capability to give files away, and
  // none to change theirs): tried now, with the mode the file has, so that
  // it is not met only at commit().
  if (user.privileged && mine.owner != user.uid) {
    FileStatus now = like_;
    now.permissions = mine.permissions;
    if (env_.take_permissions(fd_, &now) != 0) {
      std::string reason = system_reason(errno);
      return Problem::owner_not_kept("", env_.user_name(like_.owner), reason);
    }
  }
  if (mine.owner != like_.owner) {
    like_.permissions &= ~kSetUserId;
  }
  if (mine.group != like_.group) {
    like_.permissions &= ~kSetGroupId;
  }
  return {};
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

Problem ReplacementFile::finish() {
  if (finished_) {
    return {};
  }
  // Cut to what was written, then given the permissions it is to have
  // before it goes in the target's place: in that order, for cutting a
  // file clears its set-user-ID and set-group-ID bits.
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
  finished_ = true;
  return {};
}

Problem ReplacementFile::commit() { return put_in_place(target_.name, true); }

Problem ReplacementFile::commit_as(const std::string& name) {
  return put_in_place(name, false);
}

Problem ReplacementFile::put_in_place(const std::string& name, bool replace) {
  // Temporary files a killed run left go now, and only now: a run that
  // stops before it replaces anything leaves every file as it was.  This
  // one is still locked, or already whole, so it stays.
  remove_left_over_temps(env_, target_, temp_);
  if (Problem p = finish()) {
    return p;
  }
  // Let go only now, for the rename: where holding keeps others out, nobody
  // could open the target since the checks.
  release_hold();
  if (env_.rename(target_.at(), temp_.c_str(), target_.at(), name.c_str(),
                  replace) != 0) {
    return Problem::failure(system_reason(errno));
  }
  temp_.clear();
  replaced_ = true;
  // Whoever may write the folder may have put a file of its own in the
  // temporary file's place before the rename, which then put that file in
  // the target's: the name must hold the file written.
  int ours = leads_to(env_, target_.at(), name, id_);
  if (ours == 0) {
    swapped_ = true;
    return Problem::replaced_during_run("");
  }
  if (ours < 0) {
    return Problem::failure(system_reason(errno));
  }
  // The rename is on disk only once the folder is.
  if (env_.sync_folder(target_.at()) != 0) {
    return Problem::failure(system_reason(errno));
  }
  return {};
}

bool ReplacementFile::held_status(FileStatus* status) const {
  return hold_ >= 0 && env_.status(hold_, status) == 0;
}

bool ReplacementFile::held_holds(std::string_view bytes) const {
  FileStatus status;
  if (!held_status(&status) || status.size != bytes.size()) {
    return false;
  }
  constexpr size_t kPiece = 1 << 16;
  std::vector<char> piece(kPiece);
  for (uint64_t at = 0; at < bytes.size();) {
    size_t want = size_t(std::min<uint64_t>(kPiece, bytes.size() - at));
    int64_t got = env_.read_at(hold_, piece.data(), want, at);
    if (got <= 0 ||
        std::memcmp(piece.data(), bytes.data() + at, size_t(got)) != 0) {
      return false;
    }
    at += uint64_t(got);
  }
  return true;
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
