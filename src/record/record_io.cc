/*
 * Moves area records between the configuration file and memory in batches of up to 512 records.
 * The reader refills its chunk when no whole record is left in it; the writer gathers neighbouring
 * records until a gap, a full batch or flush() sends them out. Whoever uses the writer must call
 * flush() at the end, or the last records stay unwritten.
 */
#include "record/record_io.h"

#include <cstring>

platform::ReadResult RecordReader::next(AreaRecord* record, uint64_t* offset,
                                        std::string* err) {
  if (used_ + kRecordSize > chunk_.size()) {
    if (at_end_) {
      return platform::ReadResult::kShort;
    }
    // Steps past the chunk just used up. After a failed read the chunk is empty, so another call
    // tries the same offset again.
    chunk_offset_ += chunk_.size();
    chunk_.resize(kRecordsPerBatch * kRecordSize);
    size_t got;
    if (!file_.read_some(chunk_offset_, chunk_.data(), chunk_.size(), &got,
                         err)) {
      chunk_.clear();
      return platform::ReadResult::kError;
    }
    // Compared before the resize below: a read shorter than asked marks the end of the file. Of
    // 1300 bytes, 1024 are kept and the trailing 276 dropped.
    at_end_ = got < chunk_.size();
    chunk_.resize(got - got % kRecordSize);
    used_ = 0;
    if (chunk_.empty()) {
      return platform::ReadResult::kShort;
    }
  }
  std::memcpy(record->bytes, chunk_.data() + used_, kRecordSize);
  *offset = chunk_offset_ + used_;
  used_ += kRecordSize;
  return platform::ReadResult::kFull;
}

bool for_each_record(
    platform::ByteFile& file,
    const std::function<bool(uint64_t offset, const AreaRecord& record)>& visit,
    std::string* err) {
  RecordReader reader(file);
  AreaRecord record;
  uint64_t offset;
  platform::ReadResult r;
  while ((r = reader.next(&record, &offset, err)) ==
         platform::ReadResult::kFull) {
    if (!visit(offset, record)) {
      // Stopping early at the visitor's wish is a success.
      return true;
    }
  }
  return r != platform::ReadResult::kError;
}

bool RecordWriter::put(uint64_t offset, const AreaRecord& record,
                       std::string* err) {
  // A record that does not directly follow the pending ones, the same offset again included, sends
  // those out first.
  if (!pending_.empty() && offset != start_ + pending_.size() && !flush(err)) {
    return false;
  }
  if (pending_.empty()) {
    start_ = offset;
  }
  pending_.append(reinterpret_cast<const char*>(record.bytes), kRecordSize);
  return pending_.size() < kRecordsPerBatch * kRecordSize || flush(err);
}

bool RecordWriter::flush(std::string* err) {
  if (pending_.empty()) {
    return true;
  }
  bool ok = file_.write_at(start_, pending_.data(), pending_.size(), err);
  // The disk can take these while the pass goes on, rather than all at
  // the sync that ends it.
  if (ok) {
    file_.start_writeback(start_, pending_.size());
  }
  // Cleared after a failed write too: those records are not tried again.
  pending_.clear();
  return ok;
}
