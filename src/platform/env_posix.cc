#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/env.h"

namespace platform {
namespace {

class PosixEnv : public Env {
 public:
  int open(const char* path, int flags, mode_t mode) override {
    return ::open(path, flags | O_CLOEXEC, mode);
  }
  int make_temp(char* name_template) override {
    return ::mkostemp(name_template, O_CLOEXEC);
  }
  int close(int fd) override { return ::close(fd); }
  int fstat(int fd, struct stat* st) override { return ::fstat(fd, st); }
  int stat(const char* path, struct stat* st, bool follow) override {
    return follow ? ::stat(path, st) : ::lstat(path, st);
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
  int rename(const char* from, const char* to) override {
    return std::rename(from, to);
  }
  int unlink(const char* path) override { return ::unlink(path); }
  int list_folder(const char* path, std::vector<std::string>* names) override {
    DIR* dir = ::opendir(path);
    if (!dir) {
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
  int access(const char* path, int mode) override {
    return ::faccessat(AT_FDCWD, path, mode, AT_EACCESS);
  }
  int statvfs(const char* path, struct statvfs* st) override {
    return ::statvfs(path, st);
  }
  int real_path(const char* path, std::string* real) override {
    char buf[PATH_MAX];
    if (!::realpath(path, buf)) {
      return -1;
    }
    *real = buf;
    return 0;
  }
};

}  // namespace

Env& posix_env() {
  static PosixEnv env;
  return env;
}

}  // namespace platform
