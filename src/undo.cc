#include "undo.h"

#include <algorithm>
#include <cstring>

#include "platform/batches.h"
#include "record/layout.h"
#include "writers.h"

Problem next_before(platform::Batches& batches, uint64_t end, uint8_t** records,
                    size_t* count, uint64_t* offset) {
  if (Problem p = batches.next(records, count, offset)) {
    return p;
  }
  uint64_t left = *offset < end ? (end - *offset) / kRecordSize : 0;
  *count = size_t(std::min<uint64_t>(*count, left));
  return {};
}

Problem put_back_end(const PutBackFiles& f, uint64_t now_size, Writer* writer) {
  uint64_t back_size = f.backup.size();
  uint64_t records_end = back_size - back_size % kRecordSize;
  uint64_t length = std::max(now_size, records_end);
  if (now_size / kRecordSize > back_size / kRecordSize) {
    if (Problem p = writer->set_length(records_end)) {
      return Problem::error_writing(f.config_name, p.reason);
    }
    length = records_end;
  }
  size_t piece = size_t(back_size - records_end);
  if (piece > 0) {
    uint8_t back[kRecordSize], now[kRecordSize];
    size_t got_back, got_now = 0;
    if (Problem p = f.backup.read_some(records_end, back, piece, &got_back)) {
      return Problem::error_reading(f.backup_name, p.reason);
    }
    if (length > records_end) {
      if (Problem p = f.config.read_some(records_end, now, piece, &got_now)) {
        return Problem::error_reading(f.config_name, p.reason);
      }
    }
    if (got_now != got_back || std::memcmp(now, back, got_back) != 0) {
      if (Problem p = writer->write_piece(records_end, back, got_back)) {
        return Problem::error_writing(f.config_name, p.reason);
      }
      length = std::max(length, records_end + got_back);
    }
  }
  if (length != back_size) {
    if (Problem p = writer->set_length(back_size)) {
      return Problem::error_writing(f.config_name, p.reason);
    }
  }
  return {};
}
