// Files of bytes, read and written at an offset: the board's configuration
// file, and every other file the run reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/problem.h"
#include "platform/env.h"
#include "platform/place.h"

namespace platform {

// The identity of the file at `place`; false when there is none.
bool file_id(const Place& place, FileId* id);

// The reason given for a name that leads to something other than a
// regular file.
extern const char kNotRegular[];
// The reason given for a name that holds another file than the one the
// walk found there.
extern const char kNotTheFileFound[];

enum class LockResult {
  kLocked,       // granted
  kBusy,         // another open file holds a lock that excludes this one
  kInUse,        // another program has the file open for writing
  kUnavailable,  // the file system offers no locks
};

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
  // links, so a link found there now is refused, and so is another file
  // than the walk found (kNotTheFileFound): whoever may write the folder
  // could have put a second name of a file the walk would refuse in its
  // place since.  A file another program
  // holds open where the system locks by opening (Windows) is refused with
  // the system's reason, and *in_use, when given, tells it from the rest.
  Problem open(const Place& place, bool writable, bool* in_use = nullptr);
  FileId id() const { return id_; }
  // The file's size and permission bits, owner and group, as opened (the
  // size as set_length() left it).
  uint64_t size() const { return size_; }
  const FileStatus& status() const { return status_; }

  // Whether the file is as it was opened: the name at `place` still leads
  // to it (through a final link where open() follows one), and its size and the
  // time its bytes last changed are those it had then (the time as exactly as
  // the file system keeps it: to the nanosecond, or the two seconds of FAT).
  // False when that cannot be told.
  bool as_opened(const Place& place) const;

  // Takes an advisory lock without waiting; it is held until the file is
  // closed.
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
  FileStatus status_;
};

// Writes all `n` bytes at `offset` of `fd` through `env`, resuming a short
// write where it stopped.
Problem write_all_at(Env& env, int fd, uint64_t offset, const void* buf,
                     size_t n);

}  // namespace platform
