// Reading the configuration file record after record, and writing changed
// records back in place.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/byte_file.h"
#include "record/area_record.h"

// How many records are read, or gathered for writing, at a time.
constexpr size_t kRecordsPerBatch = 512;

// Hands out the file's whole records in order, reading many at a time.
class RecordReader {
 public:
  explicit RecordReader(platform::ByteFile& file) : file_(file) {}

  // Copies the next whole record to `*record` and its file offset to
  // `*offset`.  kShort at the end of the file, or before a trailing piece
  // shorter than a record, which is never handed out.
  platform::ReadResult next(AreaRecord* record, uint64_t* offset,
                            std::string* err);
  // The bytes of the record last handed out, as read: valid until the next
  // call of next().
  const uint8_t* last_read() const {
    return chunk_.data() + used_ - kRecordSize;
  }

 private:
  platform::ByteFile& file_;
  std::vector<uint8_t> chunk_;
  size_t used_ = 0;
  uint64_t chunk_offset_ = 0;
  bool at_end_ = false;
};

// Hands every whole record of `file` to `visit` with its offset, in file
// order, until `visit` returns false.  Returns false, with the reason in
// `*err`, when a read fails.
bool for_each_record(
    platform::ByteFile& file,
    const std::function<bool(uint64_t offset, const AreaRecord& record)>& visit,
    std::string* err);

// Collects changed records and writes each run of neighbouring ones in one
// call.  Records lie on 512-byte boundaries, so they never straddle a page:
// a write cut short by a crash leaves each record wholly old or wholly new.
class RecordWriter {
 public:
  explicit RecordWriter(platform::ByteFile& file) : file_(file) {}

  bool put(uint64_t offset, const AreaRecord& record, std::string* err);
  // Writes whatever is pending.
  bool flush(std::string* err);

 private:
  platform::ByteFile& file_;
  uint64_t start_ = 0;
  std::string pending_;
};
