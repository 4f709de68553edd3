#include "fault_env.h"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include "platform/signals.h"

const char* const kFileOpNames[kFileOpCount] = {
    "open",     "read",  "write", "sync",   "lock",  "rename",
    "close",    "stat",  "allocate", "truncate", "fchmod", "fchown",
    "unlink",   "folder", "access", "statvfs", "realpath"};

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

int FaultEnv::open(const char* path, int flags, mode_t mode) {
  opens.emplace_back(path, flags);
  return fails(FileOp::kOpen, -1, path) ? -1 : real().open(path, flags, mode);
}
int FaultEnv::make_temp(char* name_template) {
  opens.emplace_back(name_template, -1);
  return fails(FileOp::kOpen, -1, name_template)
             ? -1
             : real().make_temp(name_template);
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
int FaultEnv::rename(const char* from, const char* to) {
  return fails(FileOp::kRename, -1, to) ? -1 : real().rename(from, to);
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
int FaultEnv::stat(const char* path, struct stat* st, bool follow) {
  return fails(FileOp::kStat, -1, path) ? -1 : real().stat(path, st, follow);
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
int FaultEnv::unlink(const char* path) {
  return fails(FileOp::kUnlink, -1, path) ? -1 : real().unlink(path);
}
int FaultEnv::list_folder(const char* path, std::vector<std::string>* names) {
  return fails(FileOp::kFolder, -1, path) ? -1
                                          : real().list_folder(path, names);
}
int FaultEnv::access(const char* path, int mode) {
  return fails(FileOp::kAccess, -1, path) ? -1 : real().access(path, mode);
}
int FaultEnv::statvfs(const char* path, struct statvfs* st) {
  return fails(FileOp::kStatvfs, -1, path) ? -1 : real().statvfs(path, st);
}
int FaultEnv::real_path(const char* path, std::string* real_name) {
  return fails(FileOp::kRealPath, -1, path) ? -1
                                            : real().real_path(path, real_name);
}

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
