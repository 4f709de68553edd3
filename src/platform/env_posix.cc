#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>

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
  int lock(int fd, int operation) override { return ::flock(fd, operation); }
  int rename(const char* from, const char* to) override {
    return std::rename(from, to);
  }
  int close(int fd) override { return ::close(fd); }
};

}  // namespace

Env& posix_env() {
  static PosixEnv env;
  return env;
}

}  // namespace platform
