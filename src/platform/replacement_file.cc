#include "platform/replacement_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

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
              const struct stat& st) {
  Folder entry;
  struct stat named;
  if (env.open_entry(at, name.c_str(), &entry, &named) != 0) {
    return false;
  }
  env.close_entry(entry);
  return id_of(named) == id_of(st);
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
  uid_t me = env.run_user().uid;
  for (const std::string& name : names) {
    if (!is_temp_name(name, target.name)) {
      continue;
    }
    int fd = env.open(target.at(), name.c_str(),
                      O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0);
    if (fd < 0) {
      continue;
    }
    struct stat opened;
    // A regular file of ours, still the one under that name, and nobody
    // writing it.
    if (env.fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
        opened.st_uid == me &&
        retry_on_eintr([&] { return env.lock(fd, LOCK_EX | LOCK_NB); }) == 0 &&
        leads_to(env, target.at(), name, opened)) {
      env.unlink(target.at(), name.c_str());
    }
    env.close(fd);
  }
}

}  // namespace

Problem can_replace(Env& env, const Place& target, ReplaceStep* step) {
  if (target.exists && !S_ISREG(target.status.st_mode)) {
    *step = ReplaceStep::kTarget;
    return Problem::failure(kNotRegular);
  }
  if (env.access(target.at(), ".", W_OK | X_OK) != 0) {
    *step = ReplaceStep::kFolder;
    return Problem::failure(system_reason(errno));
  }
  return {};
}

ReplacementFile::~ReplacementFile() { abandon(); }

Problem ReplacementFile::create(const Place& target, uint64_t room,
                                const struct stat* like, ReplaceStep* step) {
  target_ = target;
  if (target.exists && !S_ISREG(target.status.st_mode)) {
    *step = ReplaceStep::kTarget;
    return Problem::failure(kNotRegular);
  }
  take_mode(like ? like : target.exists ? &target.status : nullptr);
  *step = ReplaceStep::kFolder;
  if (Problem p = make_locked_temp()) {
    return p;
  }
  *step = ReplaceStep::kSpace;
  if (Problem p = take_room(room)) {
    abandon();
    return p;
  }
  return {};
}

void ReplacementFile::take_mode(const struct stat* st) {
  if (st) {
    mode_ = st->st_mode & 07777;
    keep_owner_ = true;
    owner_ = st->st_uid;
    group_ = st->st_gid;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode_ = 0666 & ~mask;
  }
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
    struct stat mine;
    if (env_.fstat(fd_, &mine) != 0) {
      Problem p = Problem::failure(system_reason(errno));
      abandon();
      return p;
    }
    bool locked = retry_on_eintr([&] { return env_.lock(fd_, LOCK_EX); }) == 0;
    // Without locks no other run removes it either.
    if (!locked || leads_to(env_, target_.at(), temp_, mine)) {
      return {};
    }
    // Given up: the name no longer leads to this file.  When it cannot even
    // be told where the name leads, the file is most likely still there
    // under it, and goes before another is made.
    Folder entry;
    struct stat named;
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

Problem ReplacementFile::take_room(uint64_t room) {
  if (room > file_size_limit()) {
    return Problem::failure(system_reason(EFBIG));
  }
  if (room == 0) {
    return {};
  }
  int r = env_.allocate(fd_, off_t(room));
  // A file system that cannot allocate ahead leaves the room to the writes;
  // one that can but finds no room refuses here.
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
  // The owner first: changing it may clear the set-id bits of the mode.  Only
  // the superuser may give a file away, so an owner that cannot be kept is no
  // failure; the group alone then, where it can be.
  if (keep_owner_ && env_.fchown(fd_, owner_, group_) != 0) {
    env_.fchown(fd_, uid_t(-1), group_);
  }
  if (env_.truncate(fd_, off_t(written_)) != 0 ||
      env_.fchmod(fd_, mode_) != 0 || env_.fsync(fd_) != 0) {
    return Problem::failure(system_reason(errno));
  }
  int fd = fd_;
  fd_ = -1;
  if (env_.close(fd) != 0) {
    return Problem::failure(system_reason(errno));
  }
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

void ReplacementFile::abandon() {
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
