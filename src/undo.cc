#include "undo.h"

#include <algorithm>
#include <cstring>

#include "platform/batches.h"
#include "record/layout.h"
#include "writers.h"

namespace {

// The next batch of whole records of `file` that lie before `end`: those
// the pass writes after the file's own end are no records of the file.
bool next_before(platform::Batches& batches, uint64_t end, uint8_t** records,
                 size_t* count, uint64_t* offset, std::string* err) {
  if (!batches.next(records, count, offset, err)) {
    return false;
  }
  uint64_t left = *offset < end ? (end - *offset) / kRecordSize : 0;
  *count = size_t(std::min<uint64_t>(*count, left));
  return true;
}

// After the whole records: the backup's piece shorter than a record, and
// its length.  The file's records past the backup's go first, whole, so
// that no record is ever part old and part new.
PutBackResult put_back_end(platform::ByteFile& config, uint64_t now_size,
                           platform::ByteFile& backup, Writer* writer) {
  PutBackResult result;
  uint64_t back_size = backup.size();
  uint64_t records_end = back_size - back_size % kRecordSize;
  uint64_t length = std::max(now_size, records_end);
  if (now_size / kRecordSize > back_size / kRecordSize) {
    if (!writer->set_length(records_end, &result.err)) {
      result.end = PassEnd::kWriteError;
      return result;
    }
    length = records_end;
  }
  size_t piece = size_t(back_size - records_end);
  if (piece > 0) {
    uint8_t back[kRecordSize], now[kRecordSize];
    size_t got_back, got_now = 0;
    if (!backup.read_some(records_end, back, piece, &got_back, &result.err)) {
      result.end = PassEnd::kReadError;
      result.in_backup = true;
      return result;
    }
    if (length > records_end &&
        !config.read_some(records_end, now, piece, &got_now, &result.err)) {
      result.end = PassEnd::kReadError;
      return result;
    }
    if (got_now != got_back || std::memcmp(now, back, got_back) != 0) {
      if (!writer->write_piece(records_end, back, got_back, &result.err)) {
        result.end = PassEnd::kWriteError;
        return result;
      }
      length = std::max(length, records_end + got_back);
    }
  }
  if (length != back_size && !writer->set_length(back_size, &result.err)) {
    result.end = PassEnd::kWriteError;
  }
  return result;
}

}  // namespace

PutBackResult put_back_records(
    platform::ByteFile& config, std::vector<uint8_t>& batch,
    platform::ByteFile& backup, std::vector<uint8_t>& backup_batch,
    Writer* writer, const std::function<bool()>& stop,
    const std::function<void(const uint8_t* now, const uint8_t* back)>& seen) {
  PutBackResult result;
  // The sizes as the checks found them, before any write.
  uint64_t now_size = config.size();
  uint64_t back_size = backup.size();
  platform::Batches now_batches(config, kRecordSize, batch);
  platform::Batches back_batches(backup, kRecordSize, backup_batch);
  for (;;) {
    uint8_t *now, *back;
    size_t now_count, back_count;
    uint64_t now_at, back_at;
    if (!next_before(now_batches, now_size, &now, &now_count, &now_at,
                     &result.err)) {
      result.end = PassEnd::kReadError;
      return result;
    }
    if (!next_before(back_batches, back_size, &back, &back_count, &back_at,
                     &result.err)) {
      result.end = PassEnd::kReadError;
      result.in_backup = true;
      return result;
    }
    if (now_count == 0 && back_count == 0) {
      break;
    }
    // Both batches start at one offset until the shorter file ends.
    uint64_t at = back_count > 0 ? back_at : now_at;
    for (size_t k = 0; k < std::max(now_count, back_count); ++k) {
      if (stop()) {
        result.end = PassEnd::kStopped;
        break;
      }
      const uint8_t* r_now = k < now_count ? now + k * kRecordSize : nullptr;
      const uint8_t* r_back = k < back_count ? back + k * kRecordSize : nullptr;
      if (r_now && r_back && std::memcmp(r_now, r_back, kRecordSize) == 0) {
        continue;
      }
      seen(r_now, r_back);
      // An area the backup has not goes with the length, at the end.
      if (r_back && !writer->write_record(at + k * kRecordSize, r_now, r_back,
                                          &result.err)) {
        result.end = PassEnd::kWriteError;
        return result;
      }
    }
    if (!writer->end_batch(&result.err)) {
      result.end = PassEnd::kWriteError;
      return result;
    }
    if (result.end == PassEnd::kStopped) {
      return result;
    }
  }
  return put_back_end(config, now_size, backup, writer);
}
