/*
 * Walks a file of fixed-size records: next fills the buffer from at_, and each repeats next until
 * it yields no record.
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
  // Moves on by whole records only: with 100-byte records and 250 bytes read, at_ grows by 200.
  at_ += *count * record_size_;
  return {};
}

Problem Batches::each(const std::function<bool(uint8_t* record)>& visit) {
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

}  // namespace platform
