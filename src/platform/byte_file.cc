#include "platform/byte_file.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/eintr.h"

namespace platform {

std::string error_text() { return strerror(errno); }

bool file_id(const std::string& path, FileId* id) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    return false;
  }
  id->device = uint64_t(st.st_dev);
  id->inode = uint64_t(st.st_ino);
  return true;
}

bool may_write(const std::string& path) {
  return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

int open_regular(Env& env, const std::string& path, int flags, FileId* id) {
  int fd = retry_on_eintr(
      [&] { return env.open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY, 0); });
  if (fd < 0) {
    return -1;
  }
  struct stat st;
  int err = 0;
  if (fstat(fd, &st) != 0) {
    err = errno;
  } else if (!S_ISREG(st.st_mode)) {
    err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  }
  if (err != 0) {
    env.close(fd);
    errno = err;
    return -1;
  }
  // Blocking again, now that it is known not to be a FIFO.
  int status = fcntl(fd, F_GETFL);
  if (status >= 0) {
    fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  }
  id->device = uint64_t(st.st_dev);
  id->inode = uint64_t(st.st_ino);
  return fd;
}

ByteFile::~ByteFile() {
  if (fd_ >= 0) {
    env_.close(fd_);
  }
}

bool ByteFile::open_with(const std::string& path, int flags, std::string* err) {
  fd_ = open_regular(env_, path, flags, &id_);
  if (fd_ < 0) {
    *err = error_text();
    return false;
  }
  return true;
}

bool ByteFile::open_existing(const std::string& path, std::string* err) {
  return open_with(path, O_RDWR, err);
}

bool ByteFile::open_read_only(const std::string& path, std::string* err) {
  return open_with(path, O_RDONLY, err);
}

LockResult ByteFile::lock(bool exclusive) {
  int operation = (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  if (retry_on_eintr([&] { return env_.lock(fd_, operation); }) == 0) {
    return LockResult::kLocked;
  }
  return errno == EWOULDBLOCK ? LockResult::kBusy : LockResult::kUnavailable;
}

bool ByteFile::read_some(uint64_t offset, void* buf, size_t n, size_t* got,
                         std::string* err) {
  *got = 0;
  while (*got < n) {
    ssize_t r = retry_on_eintr([&] {
      return env_.pread(fd_, static_cast<char*>(buf) + *got, n - *got,
                        off_t(offset + *got));
    });
    if (r < 0) {
      *err = error_text();
      return false;
    }
    if (r == 0) {
      break;
    }
    *got += size_t(r);
  }
  return true;
}

bool ByteFile::write_at(uint64_t offset, const void* buf, size_t n,
                        std::string* err) {
  size_t done = 0;
  while (done < n) {
    ssize_t r = retry_on_eintr([&] {
      return env_.pwrite(fd_, static_cast<const char*>(buf) + done, n - done,
                         off_t(offset + done));
    });
    if (r <= 0) {
      if (r == 0) {
        errno = EIO;  // a write of nothing would loop for ever
      }
      *err = error_text();
      return false;
    }
    done += size_t(r);
  }
  return true;
}

void ByteFile::start_writeback(uint64_t offset, size_t n) {
  env_.start_writeback(fd_, off_t(offset), off_t(n));
}

bool ByteFile::sync(std::string* err) {
  if (env_.fsync(fd_) != 0) {
    *err = error_text();
    return false;
  }
  return true;
}

bool ByteFile::close(std::string* err) {
  int fd = fd_;
  fd_ = -1;
  if (fd >= 0 && env_.close(fd) != 0) {
    *err = error_text();
    return false;
  }
  return true;
}

}  // namespace platform
