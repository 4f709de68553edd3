// Where a run's writes go.  A run writes through the disk writer; a
// preview is the same run through the preview writer, which writes nothing
// and hands on what would have been written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/problem.h"
#include "platform/byte_file.h"
#include "platform/replacement_file.h"

// Each call that fails returns a failure with the system's reason.
class Writer {
 public:
  virtual ~Writer() = default;
  // A changed record, to go at `offset` of the configuration file; its
  // bytes `after` stay where they are until end_batch().
  virtual Problem write_record(uint64_t offset, const uint8_t* before,
                               const uint8_t* after) = 0;
  // Whether the run writes for real, and so shows its progress.
  virtual bool writes() const { return true; }
  // Writes what write_record() was handed.
  virtual Problem end_batch() = 0;
  // Every record written is on disk.
  virtual Problem finish_records() = 0;
  // Replaces a file whole with `bytes`.
  virtual Problem replace(platform::ReplacementFile* file,
                          std::string_view bytes) = 0;
  // Writes the bytes of `from` whole into a file's temporary file, read in
  // pieces into `buffer`, and syncs it; it takes its name at put_in_place().
  virtual Problem copy(platform::ReplacementFile* file,
                       platform::ByteFile& from,
                       std::vector<uint8_t>& buffer) = 0;
  // As copy(), from `bytes`.
  virtual Problem copy_bytes(platform::ReplacementFile* file,
                             std::string_view bytes) = 0;
  // Puts a file copy() or copy_bytes() wrote in its place, or under `name` in
  // its folder (never over a file there) when `name` is given.
  virtual Problem put_in_place(platform::ReplacementFile* file,
                               const std::string* name) = 0;
  // Renames `from` to `to` in the folder `at`, over a file of that name only
  // when `replace`.
  virtual Problem rename(platform::Env& env, platform::Folder at,
                         const std::string& from, const std::string& to,
                         bool replace) = 0;
  // Removes `name` from the folder `at`.
  virtual Problem remove(platform::Env& env, platform::Folder at,
                         const std::string& name) = 0;
  // Syncs the folder `at`, so that the names changed in it are on disk.
  virtual Problem sync_folder(platform::Env& env, platform::Folder at) = 0;
  // Writes `n` bytes at `offset` of the configuration file at once, after
  // what write_record() was handed: a piece shorter than a record.
  virtual Problem write_piece(uint64_t offset, const uint8_t* bytes,
                              size_t n) = 0;
  // Cuts or stretches the configuration file to `size` bytes.
  virtual Problem set_length(uint64_t size) = 0;
  // Whether `file` was put in place by replace() or put_in_place(), or in a
  // preview would have been.
  virtual bool replaced(const platform::ReplacementFile& file) const = 0;
};

// Writes changed records back in place, each run of neighbouring ones in one
// call straight from where the pass changed them, and replaces files for
// real.  Records lie on 512-byte boundaries, so they never straddle a page:
// a write cut short by a crash leaves each record wholly old or wholly new.
class DiskWriter : public Writer {
 public:
  explicit DiskWriter(platform::ByteFile& config) : config_(config) {}
  Problem write_record(uint64_t offset, const uint8_t* before,
                       const uint8_t* after) override;
  Problem end_batch() override;
  Problem finish_records() override;
  Problem replace(platform::ReplacementFile* file,
                  std::string_view bytes) override;
  Problem copy(platform::ReplacementFile* file, platform::ByteFile& from,
               std::vector<uint8_t>& buffer) override;
  Problem copy_bytes(platform::ReplacementFile* file,
                     std::string_view bytes) override;
  Problem put_in_place(platform::ReplacementFile* file,
                       const std::string* name) override;
  Problem rename(platform::Env& env, platform::Folder at,
                 const std::string& from, const std::string& to,
                 bool replace) override;
  Problem remove(platform::Env& env, platform::Folder at,
                 const std::string& name) override;
  Problem sync_folder(platform::Env& env, platform::Folder at) override;
  Problem write_piece(uint64_t offset, const uint8_t* bytes, size_t n) override;
  Problem set_length(uint64_t size) override;
  bool replaced(const platform::ReplacementFile& file) const override {
    return file.replaced();
  }

 private:
  platform::ByteFile& config_;
  uint64_t start_ = 0;
  const uint8_t* bytes_ = nullptr;
  size_t size_ = 0;
};

// Writes, renames and removes nothing: hands each changed record to
// `changed` (when given), and notes which files would be replaced.
class PreviewWriter : public Writer {
 public:
  using Changed = void (*)(const uint8_t* before, const uint8_t* after);
  explicit PreviewWriter(Changed changed) : changed_(changed) {}
  Problem write_record(uint64_t offset, const uint8_t* before,
                       const uint8_t* after) override;
  bool writes() const override { return false; }
  Problem end_batch() override;
  Problem finish_records() override;
  Problem replace(platform::ReplacementFile* file,
                  std::string_view bytes) override;
  Problem copy(platform::ReplacementFile* file, platform::ByteFile& from,
               std::vector<uint8_t>& buffer) override;
  Problem copy_bytes(platform::ReplacementFile* file,
                     std::string_view bytes) override;
  Problem put_in_place(platform::ReplacementFile* file,
                       const std::string* name) override;
  Problem rename(platform::Env& env, platform::Folder at,
                 const std::string& from, const std::string& to,
                 bool replace) override;
  Problem remove(platform::Env& env, platform::Folder at,
                 const std::string& name) override;
  Problem sync_folder(platform::Env& env, platform::Folder at) override;
  Problem write_piece(uint64_t offset, const uint8_t* bytes, size_t n) override;
  Problem set_length(uint64_t size) override;
  bool replaced(const platform::ReplacementFile& file) const override;

 private:
  Changed changed_;
  std::vector<const platform::ReplacementFile*> files_;
};
