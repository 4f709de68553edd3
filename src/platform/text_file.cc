/*
 * Reads a regular file into one growing buffer, then turns the bytes into text within it. open()
 * has to succeed before read_all(), which reads on from the descriptor's current position. The
 * descriptor stays open until the object is destroyed.
 */
#include "platform/text_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>

#include "platform/eintr.h"

namespace platform {

TextFile::~TextFile() {
  if (fd_ >= 0) {
    env_.close(fd_);
  }
}

bool TextFile::open(const std::string& path, std::string* err) {
  fd_ = open_regular(env_, path, O_RDONLY, &id_);
  if (fd_ < 0) {
    *err = error_text();
    return false;
  }
  return true;
}

bool TextFile::read_all(std::string* text, std::string* err) {
  // Texts are addressed with 32-bit offsets.
  constexpr size_t kLargest = UINT32_MAX;
  struct stat st;
  // Only a first guess: when it is 0, the buffer starts at one byte and doubles as data comes.
  size_t size = fstat(fd_, &st) == 0 && st.st_size > 0 ? size_t(st.st_size) : 0;
  text->resize(size + 1);  // one more, to see the end even when it grew
  size_t got = 0;
  for (;;) {
    // For a file of 100 bytes the buffer has 101, so it isn't full after them, and the next read
    // returns 0 without any growth.
    if (got == text->size()) {
      if (text->size() > kLargest) {
        errno = EFBIG;
        *err = error_text();
        return false;
      }
      text->resize(text->size() * 2);
    }
    ssize_t r = retry_on_eintr(
        [&] { return env_.read(fd_, text->data() + got, text->size() - got); });
    if (r < 0) {
      *err = error_text();
      return false;
    }
    if (r == 0) {
      break;
    }
    got += size_t(r);
  }
  if (got > kLargest) {  // it grew while it was read
    errno = EFBIG;
    *err = error_text();
    return false;
  }
  text->resize(got);
  to_text(text);
  return true;
}

void to_text(std::string* bytes) {
  // Cut first, so that carriage returns after the mark are never looked at.
  size_t end = bytes->find('\x1a');
  if (end != std::string::npos) {
    bytes->resize(end);
  }
  char* data = bytes->data();
  size_t size = bytes->size();
  char* cr = static_cast<char*>(std::memchr(data, '\r', size));
  if (!cr) {
    return;
  }
  // Close up each run of bytes between carriage returns.
  char* to = cr;
  const char* from = cr + 1;
  const char* stop = data + size;
  while (from < stop) {
    const char* next =
        static_cast<const char*>(std::memchr(from, '\r', size_t(stop - from)));
    const char* run_end = next ? next : stop;
    // "a\r\nb" has its mark at 1: the run "\nb" moves from 2 to 1, leaving three bytes. Source and
    // destination may overlap, hence memmove.
    std::memmove(to, from, size_t(run_end - from));
    to += run_end - from;
    from = run_end + 1;
  }
  bytes->resize(size_t(to - data));
}

}  // namespace platform
