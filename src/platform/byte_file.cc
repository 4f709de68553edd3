/*
 * Wraps one file descriptor of the environment, from a checked opening to its closing, and turns
 * failed calls into problems with a reason. A file counts as open once open() has passed each of
 * its checks; until then the members keep their initial values, apart from the status. Reads and
 * writes carry their own offsets, so no file position is shared between calls. Calls that a signal
 * may interrupt are mostly retried, and short transfers are resumed.
 */
#include "platform/byte_file.h"

#include <cerrno>

#include "platform/eintr.h"

namespace platform {

const char kNotRegular[] = "not a regular file";
const char kNotTheFileFound[] = "another file took its name since it was found";

bool file_id(const Place& place, FileId* id) {
  if (!place.exists) {
    return false;
  }
  *id = place.status.id;
  return true;
}

ByteFile::~ByteFile() {
  if (fd_ >= 0) {
    env_.close(fd_);
  }
}

Problem ByteFile::open(const Place& place, bool writable, bool* in_use) {
  if (in_use) {
    *in_use = false;
  }
  if (!place.exists) {
    return Problem::failure(system_reason(ENOENT));
  }
  OpenFor mode = writable ? OpenFor::kReadingAndWriting : OpenFor::kReading;
  int fd = retry_on_eintr(
      [&] { return env_.open(place.at(), place.name.c_str(), mode); });
  if (fd < 0) {
    if (errno == EBUSY && in_use) {
      *in_use = true;
    }
    // A folder cannot be opened for writing at all.
    return Problem::failure(errno == EISDIR ? kNotRegular
                                            : system_reason(errno));
  }
  // The status comes from the open descriptor and not from the name, so the checks below concern
  // the very file that will be read or written.
  if (env_.status(fd, &status_) != 0) {
    // The reason is taken before the descriptor is closed, since closing may change errno.
    Problem p = Problem::failure(system_reason(errno));
    env_.close(fd);
    return p;
  }
  if (status_.kind != EntryKind::kRegular) {
    env_.close(fd);
    return Problem::failure(kNotRegular);
  }
  if (!(status_.id == place.status.id)) {
    env_.close(fd);
    return Problem::failure(kNotTheFileFound);
  }
  // Set only after the checks, so a refused file, closed above, is not closed a second time by the
  // destructor.
  fd_ = fd;
  id_ = status_.id;
  size_ = status_.size;
  return {};
}

bool ByteFile::as_opened(const Place& place) const {
  FileStatus now;
  // The size is compared with status_, which set_length() leaves alone, so a file this object has
  // itself cut or stretched to another size no longer passes.
  if (fd_ < 0 || env_.status(fd_, &now) != 0 || now.size != status_.size ||
      now.modified != status_.modified) {
    return false;
  }
  Folder entry;
  FileStatus named;
  if (env_.open_entry(place.at(), place.name.c_str(), &entry, &named) != 0) {
    return false;
  }
  // Only the status of the entry is needed, so it is closed before the checks that can return
  // early.
  env_.close_entry(entry);
  // A link there is followed as open() follows one: by the system on
  // Windows, where a file named through a symbolic link is such an entry
  // all along; on POSIX, which the walk leaves none to, not at all.
  if (named.kind == EntryKind::kLink) {
    int fd = retry_on_eintr([&] {
      return env_.open(place.at(), place.name.c_str(), OpenFor::kReading);
    });
    if (fd < 0) {
      return false;
    }
    int got = env_.status(fd, &named);
    env_.close(fd);
    if (got != 0) {
      return false;
    }
  }
  return named.kind == EntryKind::kRegular && named.id == id_;
}

LockResult ByteFile::lock(bool exclusive) {
  if (retry_on_eintr([&] { return env_.lock(fd_, exclusive, false); }) == 0) {
    return LockResult::kLocked;
  }
  if (errno == EWOULDBLOCK) {
    return LockResult::kBusy;
  }
  // Any errno not told apart here counts as a file system without locks.
  return errno == EBUSY ? LockResult::kInUse : LockResult::kUnavailable;
}

Problem ByteFile::read_some(uint64_t offset, void* buf, size_t n, size_t* got) {
  *got = 0;
  while (*got < n) {
    int64_t r = retry_on_eintr([&] {
      return env_.read_at(fd_, static_cast<char*>(buf) + *got, n - *got,
                          offset + *got);
    });
    if (r < 0) {
      return Problem::failure(system_reason(errno));
    }
    // The end of the file is no failure: callers learn of it from *got being less than `n`.
    if (r == 0) {
      break;
    }
    *got += size_t(r);
  }
  return {};
}

Problem ByteFile::write_at(uint64_t offset, const void* buf, size_t n) {
  return write_all_at(env_, fd_, offset, buf, n);
}

Problem ByteFile::set_length(uint64_t size) {
  if (retry_on_eintr([&] { return env_.set_length(fd_, size); }) != 0) {
    return Problem::failure(system_reason(errno));
  }
  // Only size_ follows the change, and only once the system has made it.
  size_ = size;
  return {};
}

void ByteFile::start_writeback(uint64_t offset, size_t n) {
  env_.start_writeback(fd_, offset, n);
}

Problem ByteFile::sync() {
  if (env_.sync(fd_) != 0) {
    return Problem::failure(system_reason(errno));
  }
  return {};
}

Problem ByteFile::close() {
  int fd = fd_;
  // Forgotten before the close, so that even after a failed one the destructor does not close a
  // number that may by then belong to another file; closing again does nothing and succeeds.
  fd_ = -1;
  if (fd >= 0 && env_.close(fd) != 0) {
    return Problem::failure(system_reason(errno));
  }
  return {};
}

Problem write_all_at(Env& env, int fd, uint64_t offset, const void* buf,
                     size_t n) {
  size_t done = 0;
  while (done < n) {
    int64_t r = retry_on_eintr([&] {
      return env.write_at(fd, static_cast<const char*>(buf) + done, n - done,
                          offset + done);
    });
    if (r <= 0) {
      // A write of nothing would loop for ever.
      return Problem::failure(system_reason(r == 0 ? EIO : errno));
    }
    // When 4 of 10 bytes were written, the next round writes the other 6 at offset + 4.
    done += size_t(r);
  }
  return {};
}

}  // namespace platform
