// The system calls the tool makes on files, behind one narrow interface.
// The tool runs on posix_env(); a test hands the layer an Env of its own
// that fails, slows down or records any of these calls.  Each returns what
// the system call returns, with errno set on failure.
#pragma once

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace platform {

class Env {
 public:
  virtual ~Env() = default;

  // open(2); the descriptor is never inherited by another program.
  virtual int open(const char* path, int flags, mode_t mode) = 0;
  // mkostemp(3) on a name ending in XXXXXX, which it fills in.
  virtual int make_temp(char* name_template) = 0;
  virtual int close(int fd) = 0;
  virtual int fstat(int fd, struct stat* st) = 0;
  // stat(2), or lstat(2) when `follow` is false.
  virtual int stat(const char* path, struct stat* st, bool follow) = 0;
  // flock(2).
  virtual int lock(int fd, int operation) = 0;
  virtual ssize_t read(int fd, void* buf, size_t n) = 0;
  virtual ssize_t pread(int fd, void* buf, size_t n, off_t offset) = 0;
  virtual ssize_t write(int fd, const void* buf, size_t n) = 0;
  virtual ssize_t pwrite(int fd, const void* buf, size_t n, off_t offset) = 0;
  virtual int fsync(int fd) = 0;
  // Starts writing a range of the file to disk without waiting for it
  // (sync_file_range(2)), so that a later fsync has less to wait for.  Only
  // a hint: it guarantees nothing, and a failure is no error.
  virtual void start_writeback(int fd, off_t offset, off_t length) = 0;
  // posix_fallocate(3): returns 0 or the error number, as it does.
  virtual int allocate(int fd, off_t length) = 0;
  virtual int truncate(int fd, off_t length) = 0;
  virtual int fchmod(int fd, mode_t mode) = 0;
  virtual int fchown(int fd, uid_t owner, gid_t group) = 0;
  virtual int rename(const char* from, const char* to) = 0;
  virtual int unlink(const char* path) = 0;
  // The names in a folder (opendir(3) and readdir(3)), "." and ".." left
  // out; -1 when the folder cannot be read.
  virtual int list_folder(const char* path, std::vector<std::string>* names) = 0;
  // faccessat(2) with AT_EACCESS: whether this process may `mode` it.
  virtual int access(const char* path, int mode) = 0;
  virtual int statvfs(const char* path, struct statvfs* st) = 0;
  // realpath(3); -1 when it fails.
  virtual int real_path(const char* path, std::string* real) = 0;
};

// The real system.
Env& posix_env();

}  // namespace platform
