#include "platform/batches.h"

namespace platform {

bool Batches::next(uint8_t** records, size_t* count, uint64_t* offset,
                   std::string* err) {
  size_t got;
  if (!file_.read_some(at_, buffer_.data(), buffer_.size(), &got, err)) {
    return false;
  }
  *records = buffer_.data();
  *count = got / record_size_;
  *offset = at_;
  at_ += *count * record_size_;
  return true;
}

bool Batches::each(const std::function<bool(uint8_t* record)>& visit,
                   std::string* err) {
  for (;;) {
    uint8_t* records;
    size_t count;
    uint64_t offset;
    if (!next(&records, &count, &offset, err)) {
      return false;
    }
    if (count == 0) {
      return true;
    }
    for (size_t k = 0; k < count; ++k) {
      if (!visit(records + k * record_size_)) {
        return true;
      }
    }
  }
}

}  // namespace platform
