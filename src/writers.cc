#include "writers.h"

#include "record/layout.h"

// Changed records are gathered into runs of neighbours of at most this many
// bytes before they are written.
constexpr uint64_t kBatchBytes = 256 * 1024;

bool DiskWriter::write_record(uint64_t offset, const uint8_t*, const uint8_t*,
                              std::string* err) {
  if (end_ != start_ && (offset != end_ || end_ - start_ >= kBatchBytes) &&
      !flush(err)) {
    return false;
  }
  if (end_ == start_) {
    start_ = end_ = offset;
  }
  end_ = offset + kRecordSize;
  return true;
}

bool DiskWriter::flush(std::string* err) {
  if (end_ == start_) {
    return true;
  }
  size_t n = size_t(end_ - start_);
  bool ok = config_.write_at(start_, records_ + start_, n, err);
  // The disk can take these while the pass goes on, rather than all at
  // the sync that ends it.
  if (ok) {
    config_.start_writeback(start_, n);
  }
  start_ = end_ = 0;
  return ok;
}

bool DiskWriter::finish_records(std::string* err) {
  return flush(err) && config_.sync(err);
}

bool DiskWriter::replace(platform::ReplacementFile* file,
                         std::string_view bytes, std::string* err) {
  return file->write(bytes, err) && file->commit(err);
}

bool DryRunWriter::write_record(uint64_t, const uint8_t* before,
                                const uint8_t* after, std::string*) {
  changed_(before, after);
  return true;
}

bool DryRunWriter::finish_records(std::string*) { return true; }

bool DryRunWriter::replace(platform::ReplacementFile* file,
                           std::string_view bytes, std::string*) {
  files_.emplace_back(file, std::string(bytes));
  return true;
}

const std::string& DryRunWriter::bytes_for(
    const platform::ReplacementFile* file) const {
  static const std::string kNone;
  for (const auto& [which, bytes] : files_) {
    if (which == file) {
      return bytes;
    }
  }
  return kNone;
}
