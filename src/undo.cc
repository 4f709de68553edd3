#include "undo.h"

#include <algorithm>
#include <cstring>

#include "platform/batches.h"
#include "record/coding.h"
#include "record/layout.h"
#include "writers.h"

namespace {

// The next batch of whole records of `file` that lie before `end`: those
// the pass writes after the file's own end are no records of the file.
Problem next_before(platform::Batches& batches, uint64_t end, uint8_t** records,
                    size_t* count, uint64_t* offset) {
  if (Problem p = batches.next(records, count, offset)) {
    return p;
  }
  uint64_t left = *offset < end ? (end - *offset) / kRecordSize : 0;
  *count = size_t(std::min<uint64_t>(*count, left));
  return {};
}

// After the whole records: the backup's piece shorter than a record, and
// its length.  The file's records past the backup's go first, whole, so
// that no record is ever part old and part new.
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

}  // namespace

Problem read_undo_records(const RunSettings& s, KeptFile& k, size_t batch_size,
                          AreaLists& lists, UndoRecords* undo) {
  if (Problem p = k.current_backup.open(k.present(), false)) {
    return Problem::error_reading(k.present_path(), p.reason);
  }
  if (Problem p = board_sized(k.present_path(), k.current_backup)) {
    return p;
  }
  take_backup_areas(lists, s);
  undo->batch.resize(batch_size);
  platform::Batches batches(k.current_backup, kRecordSize, undo->batch);
  Problem taken;
  if (Problem p = batches.each([&](uint8_t* r) {
        if (!is_area_record(r)) {
          taken =
              Problem::not_area_file(k.present_path(), long(undo->count + 1));
          return false;
        }
        ++undo->count;
        take_areas(lists, r);
        return true;
      })) {
    return Problem::error_reading(k.present_path(), p.reason);
  }
  return taken;
}

Problem put_back_records(const PutBackFiles& f, std::vector<uint8_t>& batch,
                         std::vector<uint8_t>& backup_batch, Writer* writer,
                         PutBackSink* sink) {
  // The sizes as the checks found them, before any write.
  uint64_t now_size = f.config.size();
  uint64_t back_size = f.backup.size();
  platform::Batches now_batches(f.config, kRecordSize, batch);
  platform::Batches back_batches(f.backup, kRecordSize, backup_batch);
  for (;;) {
    uint8_t *now, *back;
    size_t now_count, back_count;
    uint64_t now_at, back_at;
    if (Problem p =
            next_before(now_batches, now_size, &now, &now_count, &now_at)) {
      return Problem::error_reading(f.config_name, p.reason);
    }
    if (Problem p = next_before(back_batches, back_size, &back, &back_count,
                                &back_at)) {
      return Problem::error_reading(f.backup_name, p.reason);
    }
    if (now_count == 0 && back_count == 0) {
      break;
    }
    // Both batches start at one offset until the shorter file ends.
    uint64_t at = back_count > 0 ? back_at : now_at;
    bool stopped = false;
    for (size_t k = 0; k < std::max(now_count, back_count) && !stopped; ++k) {
      stopped = sink->stop();
      if (stopped) {
        break;
      }
      const uint8_t* r_now = k < now_count ? now + k * kRecordSize : nullptr;
      const uint8_t* r_back = k < back_count ? back + k * kRecordSize : nullptr;
      if (r_now && r_back && std::memcmp(r_now, r_back, kRecordSize) == 0) {
        continue;
      }
      sink->seen(r_now, r_back);
      // An area the backup has not goes with the length, at the end.
      if (r_back) {
        if (Problem p =
                writer->write_record(at + k * kRecordSize, r_now, r_back)) {
          return Problem::error_writing(f.config_name, p.reason);
        }
      }
    }
    if (Problem p = writer->end_batch()) {
      return Problem::error_writing(f.config_name, p.reason);
    }
    if (stopped) {
      return {};
    }
  }
  return put_back_end(f, now_size, writer);
}
