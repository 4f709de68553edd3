// Where a run's writes go.  A run writes through the disk writer; a
// preview is the same run through the dry-run writer, which writes nothing
// and hands on what would have been written.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/byte_file.h"
#include "platform/replacement_file.h"

class Writer {
 public:
  virtual ~Writer() = default;
  // A changed record: its bytes `after` lie at `offset` of the records in
  // memory, and stay there until finish_records().
  virtual bool write_record(uint64_t offset, const uint8_t* before,
                            const uint8_t* after, std::string* err) = 0;
  // Whether write_record() wants the records' bytes before the rules.
  virtual bool wants_before() const { return false; }
  // Every record written is on disk.
  virtual bool finish_records(std::string* err) = 0;
  // Replaces a file whole with `bytes`.
  virtual bool replace(platform::ReplacementFile* file, std::string_view bytes,
                       std::string* err) = 0;
};

// Writes changed records back in place, each run of neighbouring ones in one
// call straight from the records in memory, and replaces files for real.
// Records lie on 512-byte boundaries, so they never straddle a page: a
// write cut short by a crash leaves each record wholly old or wholly new.
class DiskWriter : public Writer {
 public:
  DiskWriter(platform::ByteFile& config, const uint8_t* records)
      : config_(config), records_(records) {}
  bool write_record(uint64_t offset, const uint8_t* before,
                    const uint8_t* after, std::string* err) override;
  bool finish_records(std::string* err) override;
  bool replace(platform::ReplacementFile* file, std::string_view bytes,
               std::string* err) override;

 private:
  bool flush(std::string* err);

  platform::ByteFile& config_;
  const uint8_t* records_;
  uint64_t start_ = 0;
  uint64_t end_ = 0;
};

// Writes nothing: hands each changed record to `changed`, and keeps the
// bytes each replaced file would get.
class DryRunWriter : public Writer {
 public:
  explicit DryRunWriter(
      std::function<void(const uint8_t* before, const uint8_t* after)> changed)
      : changed_(std::move(changed)) {}
  bool write_record(uint64_t offset, const uint8_t* before,
                    const uint8_t* after, std::string* err) override;
  bool wants_before() const override { return true; }
  bool finish_records(std::string* err) override;
  bool replace(platform::ReplacementFile* file, std::string_view bytes,
               std::string* err) override;
  // What replace() was given for `file`.
  const std::string& bytes_for(const platform::ReplacementFile* file) const;

 private:
  std::function<void(const uint8_t*, const uint8_t*)> changed_;
  std::vector<std::pair<const platform::ReplacementFile*, std::string>> files_;
};
