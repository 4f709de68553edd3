#include "platform/files.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace platform {
namespace {

// ---- Fault seam -------------------------------------------------------

struct Fault {
  int calls = 0;
  int fail_at = 0;  // 0: none pending
  int err = 0;
};
Fault g_faults[kFileOpCount];

// Counts a call of `op`; returns true (with errno set) when it is to fail.
bool faulted(FileOp op) {
  Fault& f = g_faults[static_cast<int>(op)];
  ++f.calls;
  if (f.fail_at != 0 && f.calls == f.fail_at) {
    f.fail_at = 0;
    errno = f.err;
    return true;
  }
  return false;
}

int sys_open(const char* path, int flags, mode_t mode = 0) {
  if (faulted(FileOp::kOpen)) {
    return -1;
  }
  int fd;
  do {
    fd = ::open(path, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

ssize_t sys_pread(int fd, void* buf, size_t n, off_t off) {
  if (faulted(FileOp::kRead)) {
    return -1;
  }
  return ::pread(fd, buf, n, off);
}

ssize_t sys_read(int fd, void* buf, size_t n) {
  if (faulted(FileOp::kRead)) {
    return -1;
  }
  return ::read(fd, buf, n);
}

ssize_t sys_pwrite(int fd, const void* buf, size_t n, off_t off) {
  if (faulted(FileOp::kWrite)) {
    return -1;
  }
  return ::pwrite(fd, buf, n, off);
}

ssize_t sys_write(int fd, const void* buf, size_t n) {
  if (faulted(FileOp::kWrite)) {
    return -1;
  }
  return ::write(fd, buf, n);
}

int sys_fsync(int fd) {
  if (faulted(FileOp::kSync)) {
    return -1;
  }
  return ::fsync(fd);
}

int sys_rename(const char* from, const char* to) {
  if (faulted(FileOp::kRename)) {
    return -1;
  }
  return ::rename(from, to);
}

// Closes `fd` in any case; reports a failure of the close itself.
int sys_close(int fd) {
  if (faulted(FileOp::kClose)) {
    int saved = errno;
    ::close(fd);
    errno = saved;
    return -1;
  }
  return ::close(fd);
}

void set_err(std::string* err) {
  if (err) {
    *err = strerror(errno);
  }
}

// ---- Names ------------------------------------------------------------

bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.empty() ? "." : path.c_str(), &st) == 0;
}

char fold(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

bool same_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (size_t i = 0; i < a.size(); ++i) {
    if (fold(a[i]) != fold(b[i])) {
      return false;
    }
  }
  return true;
}

std::string join(const std::string& folder, std::string_view name) {
  if (folder.empty()) {
    return std::string(name);
  }
  if (folder.back() == '/') {
    return folder + std::string(name);
  }
  return folder + "/" + std::string(name);
}

// Finds `name` in `folder`: exactly, or else ignoring case.  Empty when none.
std::string match_in_folder(const std::string& folder, std::string_view name) {
  if (exists(join(folder, name))) {
    return std::string(name);
  }
  if (name == "." || name == "..") {
    return "";
  }
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) {
    return "";
  }
  std::string best;
  while (dirent* entry = readdir(dir)) {
    std::string_view candidate(entry->d_name);
    if (same_ignoring_case(candidate, name) &&
        (best.empty() || candidate < best)) {
      best = candidate;
    }
  }
  closedir(dir);
  return best;
}

// Walks `typed` component by component; fills `*found` with the real path.
bool walk(const std::string& typed, std::string* found) {
  std::string path = (!typed.empty() && typed[0] == '/') ? "/" : "";
  size_t pos = 0;
  while (pos <= typed.size()) {
    size_t slash = typed.find('/', pos);
    if (slash == std::string::npos) {
      slash = typed.size();
    }
    std::string_view part(typed.data() + pos, slash - pos);
    if (!part.empty()) {
      std::string match = match_in_folder(path, part);
      if (match.empty()) {
        return false;
      }
      path = join(path, match);
    }
    pos = slash + 1;
  }
  *found = path;
  return true;
}

}  // namespace

bool find_file(const std::string& typed, std::string* found) {
  if (typed.empty()) {
    return false;
  }
  if (exists(typed)) {
    *found = typed;
    return true;
  }
  return walk(typed, found);
}

bool find_new_file(const std::string& typed, std::string* found) {
  size_t slash = typed.rfind('/');
  std::string folder;
  std::string name = typed;
  if (slash != std::string::npos) {
    folder = typed.substr(0, slash + 1);
    name = typed.substr(slash + 1);
    if (!find_file(folder, &folder)) {
      return false;
    }
  }
  if (name.empty()) {
    return false;
  }
  std::string match = match_in_folder(folder, name);
  *found = join(folder, match.empty() ? name : match);
  return true;
}

// ---- ByteFile -------------------------------------------------------

namespace {

// Opens `path` without blocking on a FIFO or a device, and keeps it only
// when it is a regular file.  Returns the descriptor, or -1 with errno set.
int open_regular_fd(const std::string& path, int flags, FileId* id) {
  int fd = sys_open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    int err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    errno = err;
    return -1;
  }
  int status = fcntl(fd, F_GETFL);
  if (status >= 0) {
    fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  }
  id->device = uint64_t(st.st_dev);
  id->inode = uint64_t(st.st_ino);
  return fd;
}

}  // namespace

bool file_id(const std::string& path, FileId* id) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    return false;
  }
  id->device = uint64_t(st.st_dev);
  id->inode = uint64_t(st.st_ino);
  return true;
}

ByteFile::~ByteFile() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

bool ByteFile::open_regular(const std::string& path, int flags,
                            std::string* err) {
  fd_ = open_regular_fd(path, flags, &id_);
  if (fd_ < 0) {
    set_err(err);
    return false;
  }
  return true;
}

bool ByteFile::open_existing(const std::string& path, std::string* err) {
  return open_regular(path, O_RDWR, err);
}

bool ByteFile::open_read_only(const std::string& path, std::string* err) {
  return open_regular(path, O_RDONLY, err);
}

LockResult ByteFile::lock(bool exclusive) {
  int r;
  do {
    r = flock(fd_, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  if (r == 0) {
    return LockResult::kLocked;
  }
  return errno == EWOULDBLOCK ? LockResult::kBusy : LockResult::kUnavailable;
}

bool ByteFile::read_some(uint64_t offset, void* buf, size_t n, size_t* got,
                         std::string* err) {
  *got = 0;
  while (*got < n) {
    ssize_t r = sys_pread(fd_, static_cast<char*>(buf) + *got, n - *got,
                          static_cast<off_t>(offset + *got));
    if (r < 0) {
      if (errno == EINTR) {
        continue;
      }
      set_err(err);
      return false;
    }
    if (r == 0) {
      break;
    }
    *got += static_cast<size_t>(r);
  }
  return true;
}

ReadResult ByteFile::read_at(uint64_t offset, void* buf, size_t n,
                             std::string* err) {
  size_t got;
  if (!read_some(offset, buf, n, &got, err)) {
    return ReadResult::kError;
  }
  return got == n ? ReadResult::kFull : ReadResult::kShort;
}

bool ByteFile::write_at(uint64_t offset, const void* buf, size_t n,
                        std::string* err) {
  size_t done = 0;
  while (done < n) {
    ssize_t r = sys_pwrite(fd_, static_cast<const char*>(buf) + done, n - done,
                           static_cast<off_t>(offset + done));
    if (r < 0) {
      if (errno == EINTR) {
        continue;
      }
      set_err(err);
      return false;
    }
    done += static_cast<size_t>(r);
  }
  return true;
}

bool ByteFile::sync(std::string* err) {
  if (sys_fsync(fd_) != 0) {
    set_err(err);
    return false;
  }
  return true;
}

bool ByteFile::close(std::string* err) {
  int fd = fd_;
  fd_ = -1;
  if (fd >= 0 && sys_close(fd) != 0) {
    set_err(err);
    return false;
  }
  return true;
}

// ---- Text files -------------------------------------------------------

TextReader::~TextReader() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

bool TextReader::open(const std::string& path, std::string* err) {
  fd_ = open_regular_fd(path, O_RDONLY, &id_);
  if (fd_ < 0) {
    set_err(err);
    return false;
  }
  return true;
}

bool append_text_bytes(std::string_view bytes, std::string* text) {
  size_t end = bytes.find('\x1a');
  bool more = end == std::string_view::npos;
  std::string_view kept = bytes.substr(0, end);
  size_t pos = 0;
  while (pos < kept.size()) {
    size_t cr = kept.find('\r', pos);
    if (cr == std::string_view::npos) {
      cr = kept.size();
    }
    text->append(kept.data() + pos, cr - pos);
    pos = cr + 1;
  }
  return more;
}

bool TextReader::read_all(std::string* text, std::string* err) {
  text->clear();
  struct stat st;
  if (fstat(fd_, &st) == 0 && st.st_size > 0) {
    text->reserve(size_t(st.st_size));
  }
  char buf[65536];
  for (;;) {
    ssize_t r = sys_read(fd_, buf, sizeof buf);
    if (r < 0) {
      if (errno == EINTR) {
        continue;
      }
      set_err(err);
      return false;
    }
    if (r == 0 || !append_text_bytes(std::string_view(buf, size_t(r)), text)) {
      return true;
    }
  }
}

ReplacementFile::~ReplacementFile() { abandon(); }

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

// Locks a temporary file for as long as its writer has it open; the lock
// tells a later run that the file is still being written.  Returns false
// when the lock is not granted: held by another (without `wait`) or not
// available on this file system.
bool lock_exclusive(int fd, bool wait) {
  int r;
  do {
    r = flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB));
  } while (r != 0 && errno == EINTR);
  return r == 0;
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
    if (lock_exclusive(fd, false) && fstat(fd, &opened) == 0 &&
        lstat(path.c_str(), &named) == 0 && same_file(opened, named)) {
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

}  // namespace

bool ReplacementFile::create(const std::string& target, std::string* err) {
  target_ = target;
  // Replace the file a symbolic link points to, not the link.
  struct stat st;
  if (lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char real[PATH_MAX];
    if (realpath(target.c_str(), real)) {
      target_ = real;
    }
  }
  if (stat(target_.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
      set_err(err);
      return false;
    }
    mode_ = st.st_mode & 07777;
    keep_owner_ = true;
    owner_ = st.st_uid;
    group_ = st.st_gid;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode_ = 0666 & ~mask;
  }
  remove_left_over_temps(target_);
  if (faulted(FileOp::kOpen)) {
    set_err(err);
    return false;
  }
  // The file is locked before anything is written to it.  A run cleaning up
  // may take the lock first and remove the file in between; then the name no
  // longer leads to this file, and another one is made.
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp_ = target_ + std::string(kTempMark) + "XXXXXX";
    fd_ = mkostemp(temp_.data(), O_CLOEXEC);
    if (fd_ < 0) {
      set_err(err);
      temp_.clear();
      return false;
    }
    struct stat mine, named;
    if (fstat(fd_, &mine) != 0) {
      set_err(err);
      abandon();
      return false;
    }
    if (!lock_exclusive(fd_, true)) {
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
    ::close(fd_);
    fd_ = -1;
  }
  errno = EEXIST;
  set_err(err);
  temp_.clear();
  return false;
}

bool ReplacementFile::flush(std::string* err) {
  size_t done = 0;
  while (done < pending_.size()) {
    ssize_t r = sys_write(fd_, pending_.data() + done, pending_.size() - done);
    if (r < 0) {
      if (errno == EINTR) {
        continue;
      }
      set_err(err);
      return false;
    }
    done += static_cast<size_t>(r);
  }
  pending_.clear();
  return true;
}

bool ReplacementFile::write(std::string_view bytes, std::string* err) {
  pending_.append(bytes);
  return pending_.size() < 65536 || flush(err);
}

bool ReplacementFile::write_line(std::string_view line, std::string* err) {
  pending_.append(line);
  pending_.append("\r\n");
  return pending_.size() < 65536 || flush(err);
}

bool ReplacementFile::commit(std::string* err) {
  if (!flush(err)) {
    return false;
  }
  // The owner first: changing it may clear the set-id bits of the mode.
  if (keep_owner_) {
    take_owner(fd_, owner_, group_);
  }
  if (fchmod(fd_, mode_) != 0 || sys_fsync(fd_) != 0) {
    set_err(err);
    return false;
  }
  int fd = fd_;
  fd_ = -1;
  if (sys_close(fd) != 0) {
    set_err(err);
    return false;
  }
  if (sys_rename(temp_.c_str(), target_.c_str()) != 0) {
    set_err(err);
    return false;
  }
  temp_.clear();
  replaced_ = true;
  // The rename is on disk only once the folder is.
  int dir = sys_open(folder_of(target_).c_str(), O_RDONLY | O_DIRECTORY);
  if (dir < 0) {
    set_err(err);
    return false;
  }
  bool synced = sys_fsync(dir) == 0;
  if (!synced) {
    set_err(err);
  }
  ::close(dir);
  return synced;
}

void ReplacementFile::abandon() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    temp_.clear();
  }
  pending_.clear();
}

// ---- Fault seam -------------------------------------------------------

void inject_fault(FileOp op, int nth, int err) {
  Fault& f = g_faults[static_cast<int>(op)];
  f.fail_at = f.calls + nth;
  f.err = err;
}

void clear_faults() {
  for (Fault& f : g_faults) {
    f = Fault();
  }
}

int fault_calls(FileOp op) { return g_faults[static_cast<int>(op)].calls; }

}  // namespace platform
