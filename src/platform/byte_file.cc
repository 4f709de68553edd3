#include "platform/byte_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include "platform/eintr.h"

namespace platform {

const char kNotRegular[] = "not a regular file";

bool file_id(const Place& place, FileId* id) {
  if (!place.exists) {
    return false;
  }
  *id = id_of(place.status);
  return true;
}

bool is_pseudo_file_system(int64_t kind) {
  constexpr int64_t kProc = 0x9fa0, kSys = 0x62656572;
  return kind == kProc || kind == kSys;
}

uint64_t file_size_limit() {
  struct rlimit limit;
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return UINT64_MAX;
  }
  return uint64_t(limit.rlim_cur);
}

ByteFile::~ByteFile() {
  if (fd_ >= 0) {
    env_.close(fd_);
  }
}

Problem ByteFile::open(const Place& place, bool writable) {
  if (!place.exists) {
    return Problem::failure(system_reason(ENOENT));
  }
  int flags =
      (writable ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW;
  int fd = retry_on_eintr(
      [&] { return env_.open(place.at(), place.name.c_str(), flags, 0); });
  if (fd < 0) {
    // A folder cannot be opened for writing at all.
    return Problem::failure(errno == EISDIR ? kNotRegular
                                            : system_reason(errno));
  }
  if (env_.fstat(fd, &status_) != 0) {
    Problem p = Problem::failure(system_reason(errno));
    env_.close(fd);
    return p;
  }
  int64_t kind = 0;
  if (S_ISREG(status_.st_mode) && env_.file_system_kind(fd, &kind) != 0) {
    Problem p = Problem::failure(system_reason(errno));
    env_.close(fd);
    return p;
  }
  if (!S_ISREG(status_.st_mode) || is_pseudo_file_system(kind)) {
    env_.close(fd);
    return Problem::failure(kNotRegular);
  }
  // Blocking again, now that it is known not to be a FIFO.
  int status = fcntl(fd, F_GETFL);
  if (status >= 0) {
    fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  }
  fd_ = fd;
  id_ = id_of(status_);
  size_ = uint64_t(status_.st_size);
  return {};
}

LockResult ByteFile::lock(bool exclusive) {
  int operation = (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  if (retry_on_eintr([&] { return env_.lock(fd_, operation); }) == 0) {
    return LockResult::kLocked;
  }
  return errno == EWOULDBLOCK ? LockResult::kBusy : LockResult::kUnavailable;
}

Problem ByteFile::read_some(uint64_t offset, void* buf, size_t n, size_t* got) {
  *got = 0;
  while (*got < n) {
    ssize_t r = retry_on_eintr([&] {
      return env_.pread(fd_, static_cast<char*>(buf) + *got, n - *got,
                        off_t(offset + *got));
    });
    if (r < 0) {
      return Problem::failure(system_reason(errno));
    }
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
  if (retry_on_eintr([&] { return env_.truncate(fd_, off_t(size)); }) != 0) {
    return Problem::failure(system_reason(errno));
  }
  size_ = size;
  return {};
}

void ByteFile::start_writeback(uint64_t offset, size_t n) {
  env_.start_writeback(fd_, off_t(offset), off_t(n));
}

Problem ByteFile::sync() {
  if (env_.fsync(fd_) != 0) {
    return Problem::failure(system_reason(errno));
  }
  return {};
}

Problem ByteFile::close() {
  int fd = fd_;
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
    ssize_t r = retry_on_eintr([&] {
      return env.pwrite(fd, static_cast<const char*>(buf) + done, n - done,
                        off_t(offset + done));
    });
    if (r <= 0) {
      // A write of nothing would loop for ever.
      return Problem::failure(system_reason(r == 0 ? EIO : errno));
    }
    done += size_t(r);
  }
  return {};
}

}  // namespace platform
