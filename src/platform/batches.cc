/*
 * Reads batches in file order, each starting where the last whole record ended.
 */
#include "platform/batches.h"

namespace platform {

Problem Batches::next(uint8_t** records, size_t* count, uint64_t* offset) {
  size_t got;
  if (Problem p = file_.read_some(at_, buffer_.data(), buffer_.size(), &got)) {
    return p;
  }
  *records = buffer_.data();
  *count = got / record_size_;
  *offset = at_;
  // With records of 100 bytes, 250 bytes read give two records and move at_ by 200.
  at_ += *count * record_size_;
  return {};
}

}  // namespace platform
