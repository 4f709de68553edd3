// Files of bytes, read and written at an offset: the board's configuration
// file, and every other file the run reads.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/problem.h"
#include "platform/env.h"
#include "platform/place.h"

namespace platform {

// Where a name leads: device and inode, links followed.  Two names lead to
// one file exactly when their identities are equal.
struct FileId {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileId& other) const {
    return device == other.device && inode == other.inode;
  }
};

// The identity of the file a status describes.
inline FileId id_of(const struct stat& st) {
  return FileId{uint64_t(st.st_dev), uint64_t(st.st_ino)};
}

// The identity of the file at `place`; false when there is none.
bool file_id(const Place& place, FileId* id);

// Whether a file system is one of the kernel's pseudo-file systems (procfs,
// sysfs), whose files are views of the system and not files of anybody's.
bool is_pseudo_file_system(int64_t kind);

// The reason given for a name that leads to something other than a
// regular file.
extern const char kNotRegular[];

enum class LockResult {
  kLocked,       // granted
  kBusy,         // another open file holds a lock that excludes this one
  kUnavailable,  // the file system offers no locks
};

// The largest size this process may give a file (ulimit -f), or
// UINT64_MAX when there is no limit.
uint64_t file_size_limit();

// Every function that fails returns a failure with the system's reason.
class ByteFile {
 public:
  explicit ByteFile(Env& env) : env_(env) {}
  ~ByteFile();
  ByteFile(const ByteFile&) = delete;
  ByteFile& operator=(const ByteFile&) = delete;

  // Opens the regular file at `place` for reading and writing, or for
  // reading only, without blocking on a FIFO or a device; anything but a
  // regular file (a pseudo-file of the kernel's too) is refused with
  // kNotRegular.  Never created or truncated; the walk has followed the
  // links, so a link found there now is refused.
  Problem open(const Place& place, bool writable);
  FileId id() const { return id_; }
  // The file's size and permission bits, owner and group, as opened (the
  // size as set_length() left it).
  uint64_t size() const { return size_; }
  const struct stat& status() const { return status_; }

  // Takes an advisory lock (flock) without waiting; it is held until the
  // file is closed.
  LockResult lock(bool exclusive);

  // Reads up to `n` bytes at `offset`; fewer only at the end of the file.
  Problem read_some(uint64_t offset, void* buf, size_t n, size_t* got);
  // Writes all `n` bytes at `offset`, resuming a short write where it
  // stopped.
  Problem write_at(uint64_t offset, const void* buf, size_t n);
  // Cuts the file, or stretches it with zero bytes, to `size` bytes.
  Problem set_length(uint64_t size);
  // Starts writing what was written at `offset` to disk, without waiting.
  void start_writeback(uint64_t offset, size_t n);
  Problem sync();
  Problem close();

 private:
  Env& env_;
  int fd_ = -1;
  FileId id_;
  uint64_t size_ = 0;
  struct stat status_ = {};
};

// Writes all `n` bytes at `offset` of `fd` through `env`, resuming a short
// write where it stopped.
Problem write_all_at(Env& env, int fd, uint64_t offset, const void* buf,
                     size_t n);

}  // namespace platform
