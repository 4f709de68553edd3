// The pass of an undo (--undo): the records of the configuration file's
// newest backup put back into the file, in place, a batch at a time, as a
// run writes its records: each record that differs is written whole, from
// the first to the last, until the caller says stop at a record boundary;
// then the piece after the last whole record, and the file's length.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/problem.h"
#include "platform/batches.h"
#include "platform/byte_file.h"
#include "record/layout.h"
#include "writers.h"

// The files an undo's pass reads and writes, by their names as shown.
struct PutBackFiles {
  platform::ByteFile& config;
  const std::string& config_name;
  platform::ByteFile& backup;
  const std::string& backup_name;
};

// ---- The pass's steps, for put_back_records() below ----------------------

// The next batch of whole records of `file` that lie before `end`: those
// the pass writes after the file's own end are no records of the file.
Problem next_before(platform::Batches& batches, uint64_t end, uint8_t** records,
                    size_t* count, uint64_t* offset);

// After the whole records: the backup's piece shorter than a record, and
// its length.  The file's records past the backup's go first, whole, so
// that no record is ever part old and part new.
Problem put_back_end(const PutBackFiles& f, uint64_t now_size, Writer* writer);

// Puts the bytes of the backup back into the configuration file through
// `writer`, reading each a batch at a time into `batch` and `backup_batch`
// (of one size).  `seen` is handed each area that changes back, called as
// seen(const uint8_t* now, const uint8_t* back): its record now (null when
// the file holds no such area) and the backup's (null when the backup holds
// none).  `stop` (bool stop()) is asked before each record; once it says
// so, the pass ends there, whole records written, and the file keeps its
// length.  Returns what went wrong reading either file or writing the
// configuration file.  A template, so that the calls for each record are
// plain ones.
template <class Stop, class Seen>
Problem put_back_records(const PutBackFiles& f, std::vector<uint8_t>& batch,
                         std::vector<uint8_t>& backup_batch, Writer* writer,
                         const Stop& stop, const Seen& seen) {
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
      stopped = stop();
      if (stopped) {
        break;
      }
      const uint8_t* r_now = k < now_count ? now + k * kRecordSize : nullptr;
      const uint8_t* r_back = k < back_count ? back + k * kRecordSize : nullptr;
      if (r_now && r_back && std::memcmp(r_now, r_back, kRecordSize) == 0) {
        continue;
      }
      seen(r_now, r_back);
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
