#include "platform/replacement_file.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The folder part of `path` with its slash ("./" for a bare name), and the
// name in it.
std::string folder_of(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

std::string_view name_of(const std::string& path) {
  size_t slash = path.rfind('/');
  return std::string_view(path).substr(slash == std::string::npos ? 0
                                                                  : slash + 1);
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes temporary files of `target` left by a run that was killed before
// it could remove its own.  A file is taken as left over only when it is a
// regular file of ours with the exact temporary name and nobody holds its
// lock; where locks are not available nothing is removed.
void remove_left_over_temps(const std::string& target) {
  std::string folder = folder_of(target);
  std::string_view base = name_of(target);
  DIR* d = opendir(folder.c_str());
  if (!d) {
    return;
  }
  while (struct dirent* e = readdir(d)) {
    if (!is_temp_name(e->d_name, base)) {
      continue;
    }
    std::string path = folder + e->d_name;
    struct stat named;
    if (lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode) ||
        named.st_uid != geteuid()) {
      continue;
    }
    int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      continue;
    }
    struct stat opened;
    // Still the same file under that name, and nobody writing it.
    if (retry_on_eintr([&] { return flock(fd, LOCK_EX | LOCK_NB); }) == 0 &&
        fstat(fd, &opened) == 0 && lstat(path.c_str(), &named) == 0 &&
        same_file(opened, named)) {
      ::unlink(path.c_str());
    }
    ::close(fd);
  }
  closedir(d);
}

// Gives a new file the old one's owner and group, or at least its group, as
// far as the system allows: only the superuser may give a file away, so an
// owner that cannot be kept is no failure.
void take_owner(int fd, uid_t owner, gid_t group) {
  if (fchown(fd, owner, group) == 0) {
    return;
  }
  if (fchown(fd, uid_t(-1), group) == 0) {
    return;
  }
}

// The file replaced for `target`: the one a symbolic link leads to, not
// the link.
std::string replaced_file(const std::string& target) {
  struct stat st;
  char real[PATH_MAX];
  if (lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode) &&
      realpath(target.c_str(), real)) {
    return real;
  }
  return target;
}

// Fails, with errno set, when `path` exists and is no regular file; else
// tells whether it exists, with its status in `*st` when it does.
bool regular_or_absent(const std::string& path, struct stat* st, bool* exists) {
  *exists = stat(path.c_str(), st) == 0;
  if (*exists && !S_ISREG(st->st_mode)) {
    errno = S_ISDIR(st->st_mode) ? EISDIR : EINVAL;
    return false;
  }
  return true;
}

}  // namespace

bool can_replace(const std::string& target, std::string* err) {
  std::string file = replaced_file(target);
  struct stat st;
  bool exists;
  if (!regular_or_absent(file, &st, &exists) ||
      access(folder_of(file).c_str(), W_OK) != 0) {
    *err = error_text();
    return false;
  }
  return true;
}

ReplacementFile::~ReplacementFile() { abandon(); }

bool ReplacementFile::create(const std::string& target, std::string* err) {
  target_ = replaced_file(target);
  struct stat st;
  bool exists;
  if (!regular_or_absent(target_, &st, &exists)) {
    *err = error_text();
    return false;
  }
  if (exists) {
    mode_ = st.st_mode & 07777;
    keep_owner_ = true;
    owner_ = st.st_uid;
    group_ = st.st_gid;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode_ = 0666 & ~mask;
  }
  // The file is locked before anything is written to it.  A run cleaning up
  // may take the lock first and remove the file in between; then the name no
  // longer leads to this file, and another one is made.
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp_ = target_ + std::string(kTempMark) + "XXXXXX";
    fd_ = env_.make_temp(temp_.data());
    if (fd_ < 0) {
      *err = error_text();
      temp_.clear();
      return false;
    }
    struct stat mine, named;
    if (fstat(fd_, &mine) != 0) {
      *err = error_text();
      abandon();
      return false;
    }
    if (retry_on_eintr([&] { return env_.lock(fd_, LOCK_EX); }) != 0) {
      return true;  // without locks, no other run removes it either
    }
    if (lstat(temp_.c_str(), &named) == 0 && same_file(mine, named)) {
      return true;
    }
    // Given up: the name no longer leads to this file.  When it cannot even
    // be told where the name leads, the file is most likely still there
    // under it, and goes before another is made.
    if (errno != ENOENT && lstat(temp_.c_str(), &named) != 0) {
      ::unlink(temp_.c_str());
    }
    env_.close(fd_);
    fd_ = -1;
  }
  errno = EEXIST;
  *err = error_text();
  temp_.clear();
  return false;
}

bool ReplacementFile::write(std::string_view bytes, std::string* err) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t r = retry_on_eintr([&] {
      return env_.write(fd_, bytes.data() + done, bytes.size() - done);
    });
    if (r <= 0) {
      if (r == 0) {
        errno = EIO;  // a write of nothing would loop for ever
      }
      *err = error_text();
      return false;
    }
    done += static_cast<size_t>(r);
  }
  return true;
}

bool ReplacementFile::commit(std::string* err) {
  // Temporary files a killed run left go now, and only now: a run that
  // stops before it replaces anything leaves every file as it was.  This
  // one is still locked, so it stays.
  remove_left_over_temps(target_);
  // The owner first: changing it may clear the set-id bits of the mode.
  if (keep_owner_) {
    take_owner(fd_, owner_, group_);
  }
  if (fchmod(fd_, mode_) != 0 || env_.fsync(fd_) != 0) {
    *err = error_text();
    return false;
  }
  int fd = fd_;
  fd_ = -1;
  if (env_.close(fd) != 0) {
    *err = error_text();
    return false;
  }
  if (env_.rename(temp_.c_str(), target_.c_str()) != 0) {
    *err = error_text();
    return false;
  }
  temp_.clear();
  replaced_ = true;
  // The rename is on disk only once the folder is.
  int dir = retry_on_eintr([&] {
    return env_.open(folder_of(target_).c_str(), O_RDONLY | O_DIRECTORY, 0);
  });
  if (dir < 0) {
    *err = error_text();
    return false;
  }
  bool synced = env_.fsync(dir) == 0;
  if (!synced) {
    *err = error_text();
  }
  env_.close(dir);
  return synced;
}

void ReplacementFile::abandon() {
  if (fd_ >= 0) {
    env_.close(fd_);
    fd_ = -1;
  }
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    temp_.clear();
  }
}

}  // namespace platform
