// A file of fixed-size records read a batch at a time, into one buffer that
// is reused, so that a big file takes no more memory than a small one and
// the buffer stays in the processor's cache.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/problem.h"
#include "platform/byte_file.h"

namespace platform {

class Batches {
 public:
  // Reads into `buffer`, whose size (a multiple of `record_size`) is the
  // batch's; it is the caller's, so that it can be had before it is needed.
  Batches(ByteFile& file, size_t record_size, std::vector<uint8_t>& buffer)
      : file_(file), record_size_(record_size), buffer_(buffer) {}

  // The next batch: `*count` whole records at `*records`, the first at
  // `*offset` of the file; the caller may change them in place until the
  // next call.  *count is 0 at the end; a trailing piece shorter than a
  // record is never handed out.
  Problem next(uint8_t** records, size_t* count, uint64_t* offset);
  // Hands every whole record, from the current one on, to `visit` (called
  // as bool visit(uint8_t* record)), which may change it in place, until
  // `visit` returns false.  Fails only when reading failed.  A template, so
  // that the call for each record is a plain one.
  template <class Visit>
  Problem each(Visit&& visit) {
    for (;;) {
      uint8_t* records;
      size_t count;
      uint64_t offset;
      if (Problem p = next(&records, &count, &offset)) {
        return p;
      }
      if (count == 0) {
        return {};
      }
      for (size_t k = 0; k < count; ++k) {
        if (!visit(records + k * record_size_)) {
          return {};
        }
      }
    }
  }

 private:
  ByteFile& file_;
  size_t record_size_;
  std::vector<uint8_t>& buffer_;
  uint64_t at_ = 0;
};

}  // namespace platform
