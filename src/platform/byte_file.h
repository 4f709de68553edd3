// A file of fixed-size records, read and written at an offset: the board's
// configuration file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/env.h"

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

// The identity of the file `path` leads to; false when it leads nowhere.
bool file_id(const std::string& path, FileId* id);

// Whether this process may write the file `path` leads to.
bool may_write(const std::string& path);

// Opens `path` through `env` without blocking on a FIFO or a device, and
// keeps it only when it is a regular file (links followed).  Returns the
// descriptor, or -1 with errno set.
int open_regular(Env& env, const std::string& path, int flags, FileId* id);

enum class ReadResult {
  kFull,   // all the bytes asked for were read
  kShort,  // the file ended first (nothing or a piece was read)
  kError,  // the read failed; see *err
};

enum class LockResult {
  kLocked,       // granted
  kBusy,         // another open file holds a lock that excludes this one
  kUnavailable,  // the file system offers no locks
};

// Every function that fails leaves errno's text in `*err`.
class ByteFile {
 public:
  explicit ByteFile(Env& env) : env_(env) {}
  ~ByteFile();
  ByteFile(const ByteFile&) = delete;
  ByteFile& operator=(const ByteFile&) = delete;

  // Opens a regular file for reading and writing, or for reading only.  It
  // is never created or truncated.
  bool open_existing(const std::string& path, std::string* err);
  bool open_read_only(const std::string& path, std::string* err);
  bool is_open() const { return fd_ >= 0; }
  FileId id() const { return id_; }

  // Takes an advisory lock (flock) without waiting; it is held until the
  // file is closed.
  LockResult lock(bool exclusive);

  // Reads up to `n` bytes at `offset`; fewer only at the end of the file.
  bool read_some(uint64_t offset, void* buf, size_t n, size_t* got,
                 std::string* err);
  // Writes all `n` bytes at `offset` in one call where the system allows,
  // and resumes a short write where it stopped.
  bool write_at(uint64_t offset, const void* buf, size_t n, std::string* err);
  // Starts writing what was written at `offset` to disk, without waiting.
  void start_writeback(uint64_t offset, size_t n);
  bool sync(std::string* err);
  bool close(std::string* err);

 private:
  bool open_with(const std::string& path, int flags, std::string* err);

  Env& env_;
  int fd_ = -1;
  FileId id_;
};

// errno's text.
std::string error_text();

}  // namespace platform
