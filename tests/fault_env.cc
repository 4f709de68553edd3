#include "fault_env.h"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include "platform/signals.h"

const char* const kFileOpNames[kFileOpCount] = {
    "open",     "read",  "write", "sync",   "lock",  "rename",
    "close",    "stat",  "allocate", "truncate", "fchmod", "fchown",
    "unlink",   "folder", "access", "statvfs", "readlink",
    "fstatfs"};

void FaultEnv::inject(FileOp op, int nth, int err) {
  Op& o = ops_[int(op)];
  o.fail_at = o.calls + nth;
  o.err = err;
}

void FaultEnv::clear() {
  for (Op& o : ops_) {
    o = Op();
  }
}

bool FaultEnv::fails(FileOp op, int fd, const char* path) {
  if (before) {
    before(op, fd, path);
  }
  Op& o = ops_[int(op)];
  ++o.calls;
  if (o.fail_at != 0 && o.calls == o.fail_at) {
    o.fail_at = 0;
    errno = o.err;
    return true;
  }
  return false;
}

namespace {
platform::Env& real() { return platform::posix_env(); }
}  // namespace

int FaultEnv::open_entry(platform::Folder at, const char* name,
                         platform::Folder* entry, struct stat* st) {
  return fails(FileOp::kOpen, -1, name) ? -1
                                        : real().open_entry(at, name, entry, st);
}
int FaultEnv::open_root(platform::Folder* root, struct stat* st) {
  return fails(FileOp::kOpen, -1, "/") ? -1 : real().open_root(root, st);
}
int FaultEnv::close_entry(platform::Folder entry) {
  return real().close_entry(entry);
}
int FaultEnv::read_link(platform::Folder link, std::string* target) {
  return fails(FileOp::kLink, int(link.handle))
             ? -1
             : real().read_link(link, target);
}
int FaultEnv::list_folder(platform::Folder at,
                          std::vector<std::string>* names) {
  return fails(FileOp::kFolder, int(at.handle))
             ? -1
             : real().list_folder(at, names);
}
int FaultEnv::sync_folder(platform::Folder at) {
  return fails(FileOp::kSync, int(at.handle)) ? -1 : real().sync_folder(at);
}
int FaultEnv::rename(platform::Folder from_at, const char* from,
                     platform::Folder to_at, const char* to, bool replace) {
  return fails(FileOp::kRename, -1, to)
             ? -1
             : real().rename(from_at, from, to_at, to, replace);
}
int FaultEnv::unlink(platform::Folder at, const char* name) {
  return fails(FileOp::kUnlink, -1, name) ? -1 : real().unlink(at, name);
}
int FaultEnv::open(platform::Folder at, const char* name, int flags,
                   mode_t mode) {
  opens.emplace_back(name, flags);
  return fails(FileOp::kOpen, -1, name) ? -1
                                        : real().open(at, name, flags, mode);
}
int FaultEnv::make_temp(platform::Folder at, std::string* name) {
  opens.emplace_back(*name, -1);
  return fails(FileOp::kOpen, -1, name->c_str()) ? -1
                                                 : real().make_temp(at, name);
}
ssize_t FaultEnv::read(int fd, void* buf, size_t n) {
  return fails(FileOp::kRead, fd) ? -1 : real().read(fd, buf, n);
}
ssize_t FaultEnv::pread(int fd, void* buf, size_t n, off_t offset) {
  return fails(FileOp::kRead, fd) ? -1 : real().pread(fd, buf, n, offset);
}
ssize_t FaultEnv::write(int fd, const void* buf, size_t n) {
  if (max_write != 0 && n > max_write) {
    n = max_write;
  }
  return fails(FileOp::kWrite, fd) ? -1 : real().write(fd, buf, n);
}
ssize_t FaultEnv::pwrite(int fd, const void* buf, size_t n, off_t offset) {
  if (max_write != 0 && n > max_write) {
    n = max_write;
  }
  return fails(FileOp::kWrite, fd) ? -1 : real().pwrite(fd, buf, n, offset);
}
int FaultEnv::fsync(int fd) {
  return fails(FileOp::kSync, fd) ? -1 : real().fsync(fd);
}
void FaultEnv::start_writeback(int fd, off_t offset, off_t length) {
  real().start_writeback(fd, offset, length);  // a hint, never a failure
}
int FaultEnv::lock(int fd, int operation) {
  locks.push_back(operation);
  return fails(FileOp::kLock, fd) ? -1 : real().lock(fd, operation);
}
int FaultEnv::close(int fd) {
  if (fails(FileOp::kClose, fd)) {
    // A failed close still releases the descriptor.
    int err = errno;
    real().close(fd);
    errno = err;
    return -1;
  }
  return real().close(fd);
}
int FaultEnv::fstat(int fd, struct stat* st) {
  return fails(FileOp::kStat, fd) ? -1 : real().fstat(fd, st);
}
int FaultEnv::file_system_kind(int fd, int64_t* kind) {
  return fails(FileOp::kFileSystem, fd) ? -1
                                         : real().file_system_kind(fd, kind);
}
int FaultEnv::allocate(int fd, off_t length) {
  // posix_fallocate gives its error number back instead of setting errno.
  if (fails(FileOp::kAllocate, fd)) {
    return errno;
  }
  return real().allocate(fd, length);
}
int FaultEnv::truncate(int fd, off_t length) {
  return fails(FileOp::kTruncate, fd) ? -1 : real().truncate(fd, length);
}
int FaultEnv::fchmod(int fd, mode_t mode) {
  return fails(FileOp::kChmod, fd) ? -1 : real().fchmod(fd, mode);
}
int FaultEnv::fchown(int fd, uid_t owner, gid_t group) {
  return fails(FileOp::kChown, fd) ? -1 : real().fchown(fd, owner, group);
}
int FaultEnv::access(platform::Folder at, const char* name, int mode) {
  return fails(FileOp::kAccess, -1, name) ? -1 : real().access(at, name, mode);
}
int FaultEnv::statvfs(platform::Folder at, struct statvfs* st) {
  return fails(FileOp::kStatvfs, int(at.handle)) ? -1 : real().statvfs(at, st);
}
platform::RunUser FaultEnv::run_user() {
  return pretend_user ? user : real().run_user();
}
int FaultEnv::working_folder(std::string* path) {
  return real().working_folder(path);
}
std::string FaultEnv::user_name(uid_t uid) { return real().user_name(uid); }
std::string FaultEnv::group_name(gid_t gid) { return real().group_name(gid); }

void stall_until_signal(int told_fd) {
  const int kEnding[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
  sigset_t ending;
  sigemptyset(&ending);
  for (int sig : kEnding) {
    sigaddset(&ending, sig);
  }
  sigset_t before;
  sigprocmask(SIG_BLOCK, &ending, &before);
  ssize_t ignored = ::write(told_fd, "!", 1);
  (void)ignored;
  // Waiting, they get through; a signal the run does not hold ends the
  // process by its default action.
  sigset_t waiting = before;
  for (int sig : kEnding) {
    sigdelset(&waiting, sig);
  }
  while (platform::held_signal() == 0) {
    sigsuspend(&waiting);
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
}
