#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <limits.h>
#include <linux/capability.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cstring>
#include <random>

#include "platform/env.h"

namespace platform {
namespace {

int fd_of(Folder f) { return f.is_working_folder() ? AT_FDCWD : int(f.handle); }

// A folder opened to be read or synced: a walk holds it with O_PATH, which
// allows neither.
int open_readable(Folder f) {
  return ::openat(fd_of(f), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

bool any_capability() {
  __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  if (::syscall(SYS_capget, &header, data) != 0) {
    return false;
  }
  return data[0].effective != 0 || data[1].effective != 0;
}

class PosixEnv : public Env {
 public:
  int open_entry(Folder at, const char* name, Folder* entry,
                 struct stat* st) override {
    int fd = ::openat(fd_of(at), name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      return -1;
    }
    if (::fstat(fd, st) != 0) {
      int err = errno;
      ::close(fd);
      errno = err;
      return -1;
    }
    entry->handle = fd;
    return 0;
  }
  int open_root(Folder* root, struct stat* st) override {
    // Up from the working folder until a folder is its own parent: an
    // emulator that serves "/" from a folder of its own (qemu-user's -L)
    // still leads ".." to the real root.
    int fd = ::openat(AT_FDCWD, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::fstat(fd, st) != 0) {
      if (fd >= 0) {
        ::close(fd);
      }
      return open_entry(Folder(), "/", root, st);
    }
    for (int depth = 0; depth < 4096; ++depth) {
      struct stat up_st;
      int up = ::openat(fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (up < 0 || ::fstat(up, &up_st) != 0) {
        if (up >= 0) {
          ::close(up);
        }
        break;
      }
      if (up_st.st_dev == st->st_dev && up_st.st_ino == st->st_ino) {
        ::close(up);
        root->handle = fd;
        return 0;
      }
      ::close(fd);
      fd = up;
      *st = up_st;
    }
    ::close(fd);
    return open_entry(Folder(), "/", root, st);
  }
  int close_entry(Folder entry) override {
    return entry.is_working_folder() ? 0 : ::close(int(entry.handle));
  }
  int read_link(Folder link, std::string* target) override {
    char buf[PATH_MAX];
    ssize_t n = ::readlinkat(fd_of(link), "", buf, sizeof buf);
    if (n < 0) {
      return -1;
    }
    if (size_t(n) == sizeof buf) {
      errno = ENAMETOOLONG;
      return -1;
    }
    target->assign(buf, size_t(n));
    return 0;
  }
  int list_folder(Folder at, std::vector<std::string>* names) override {
    int fd = open_readable(at);
    if (fd < 0) {
      return -1;
    }
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
      int err = errno;
      ::close(fd);
      errno = err;
      return -1;
    }
    names->clear();
    while (dirent* entry = ::readdir(dir)) {
      if (std::strcmp(entry->d_name, ".") != 0 &&
          std::strcmp(entry->d_name, "..") != 0) {
        names->push_back(entry->d_name);
      }
    }
    ::closedir(dir);
    return 0;
  }
  int sync_folder(Folder at) override {
    int fd = open_readable(at);
    if (fd < 0) {
      return -1;
    }
    int r = ::fsync(fd);
    int err = errno;
    ::close(fd);
    errno = err;
    return r;
  }
  int statvfs(Folder at, struct statvfs* st) override {
    if (at.is_working_folder()) {
      return ::statvfs(".", st);
    }
    return ::fstatvfs(int(at.handle), st);
  }
  int access(Folder at, const char* name, int mode) override {
    return ::faccessat(fd_of(at), name, mode, AT_EACCESS);
  }
  int rename(Folder from_at, const char* from, Folder to_at, const char* to,
             bool replace) override {
    if (replace) {
      return ::renameat(fd_of(from_at), from, fd_of(to_at), to);
    }
    return int(::syscall(SYS_renameat2, fd_of(from_at), from, fd_of(to_at), to,
                         1 /* RENAME_NOREPLACE */));
  }
  int unlink(Folder at, const char* name) override {
    return ::unlinkat(fd_of(at), name, 0);
  }

  int open(Folder at, const char* name, int flags, mode_t mode) override {
    return ::openat(fd_of(at), name, flags | O_CLOEXEC, mode);
  }
  int make_temp(Folder at, std::string* name) override {
    static const char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    if (name->size() < 6 || name->compare(name->size() - 6, 6, "XXXXXX") != 0) {
      errno = EINVAL;
      return -1;
    }
    static std::mt19937_64 random{std::random_device{}()};
    std::string base = name->substr(0, name->size() - 6);
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string tried = base;
      for (int i = 0; i < 6; ++i) {
        tried += kLetters[random() % (sizeof kLetters - 1)];
      }
      int fd = ::openat(fd_of(at), tried.c_str(),
                        O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        0600);
      if (fd >= 0) {
        *name = tried;
        return fd;
      }
      if (errno != EEXIST) {
        return -1;
      }
    }
    errno = EEXIST;
    return -1;
  }
  int close(int fd) override { return ::close(fd); }
  int fstat(int fd, struct stat* st) override { return ::fstat(fd, st); }
  int file_system_kind(int fd, int64_t* kind) override {
    struct statfs fs;
    if (::fstatfs(fd, &fs) != 0) {
      return -1;
    }
    *kind = int64_t(fs.f_type);
    return 0;
  }
  int lock(int fd, int operation) override { return ::flock(fd, operation); }
  ssize_t read(int fd, void* buf, size_t n) override {
    return ::read(fd, buf, n);
  }
  ssize_t pread(int fd, void* buf, size_t n, off_t offset) override {
    return ::pread(fd, buf, n, offset);
  }
  ssize_t write(int fd, const void* buf, size_t n) override {
    return ::write(fd, buf, n);
  }
  ssize_t pwrite(int fd, const void* buf, size_t n, off_t offset) override {
    return ::pwrite(fd, buf, n, offset);
  }
  int fsync(int fd) override { return ::fsync(fd); }
  void start_writeback(int fd, off_t offset, off_t length) override {
    ::sync_file_range(fd, offset, length, SYNC_FILE_RANGE_WRITE);
  }
  int allocate(int fd, off_t length) override {
    return ::posix_fallocate(fd, 0, length);
  }
  int truncate(int fd, off_t length) override {
    return ::ftruncate(fd, length);
  }
  int fchmod(int fd, mode_t mode) override { return ::fchmod(fd, mode); }
  int fchown(int fd, uid_t owner, gid_t group) override {
    return ::fchown(fd, owner, group);
  }

  RunUser run_user() override {
    RunUser user;
    user.uid = ::geteuid();
    user.gid = ::getegid();
    user.privileged = user.uid == 0 || any_capability();
    return user;
  }
  int working_folder(std::string* path) override {
    char buf[PATH_MAX];
    if (!::getcwd(buf, sizeof buf)) {
      return -1;
    }
    *path = buf;
    return 0;
  }
  std::string user_name(uid_t uid) override {
    char buf[4096];
    passwd entry;
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buf, sizeof buf, &found) == 0 && found) {
      return found->pw_name;
    }
    return std::to_string(uid);
  }
  std::string group_name(gid_t gid) override {
    char buf[4096];
    group entry;
    group* found = nullptr;
    if (::getgrgid_r(gid, &entry, buf, sizeof buf, &found) == 0 && found) {
      return found->gr_name;
    }
    return std::to_string(gid);
  }
};

}  // namespace

Env& posix_env() {
  static PosixEnv env;
  return env;
}

}  // namespace platform
