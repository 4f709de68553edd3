// The system calls the file layer makes, behind one narrow interface.  The
// tool runs on posix_env(); a test hands the layer an Env of its own that
// fails, slows down or records any of these calls.
#pragma once

#include <sys/types.h>

namespace platform {

class Env {
 public:
  virtual ~Env() = default;

  // open(2); the descriptor is never inherited by another program.
  virtual int open(const char* path, int flags, mode_t mode) = 0;
  // mkostemp(3) on a name ending in XXXXXX, which it fills in.
  virtual int make_temp(char* name_template) = 0;
  virtual ssize_t read(int fd, void* buf, size_t n) = 0;
  virtual ssize_t pread(int fd, void* buf, size_t n, off_t offset) = 0;
  virtual ssize_t write(int fd, const void* buf, size_t n) = 0;
  virtual ssize_t pwrite(int fd, const void* buf, size_t n, off_t offset) = 0;
  virtual int fsync(int fd) = 0;
  // Starts writing a range of the file to disk without waiting for it
  // (sync_file_range(2)), so that a later fsync has less to wait for.  Only
  // a hint: it guarantees nothing, and a failure is no error.
  virtual void start_writeback(int fd, off_t offset, off_t length) = 0;
  // flock(2).
  virtual int lock(int fd, int operation) = 0;
  virtual int rename(const char* from, const char* to) = 0;
  virtual int close(int fd) = 0;
};

// The real system.
Env& posix_env();

}  // namespace platform
