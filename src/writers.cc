/*
 * Carries out a run's writes on disk, or takes the same calls for a preview and touches no file.
 * The disk side gathers neighbouring records into one pending batch, held in start_, bytes_ and
 * size_; a record that does not continue it, a piece, a length change or the final sync writes it
 * out first. Replacement files are either written and committed in one step, or filled first and
 * put in place by a later call. The preview side always succeeds and notes which files would be
 * replaced.
 */
#include "writers.h"

#include <cerrno>

#include "record/layout.h"

Problem DiskWriter::write_record(uint64_t offset, const uint8_t*,
                                 const uint8_t* after) {
  // A record joins the batch only if it follows both in the file and in memory, since one write
  // covers the whole range. With 512-byte records, a batch of two from offset 1024 takes only
  // offset 2048, with its bytes 1024 past bytes_.
  bool follows =
      size_ > 0 && offset == start_ + size_ && after == bytes_ + size_;
  if (!follows) {
    if (Problem p = end_batch()) {
      return p;
    }
    start_ = offset;
    bytes_ = after;
  }
  size_ += kRecordSize;
  return {};
}

Problem DiskWriter::end_batch() {
  if (size_ == 0) {
    return {};
  }
  Problem p = config_.write_at(start_, bytes_, size_);
  // The disk can take these while the pass goes on, rather than all at
  // the sync that ends it.
  if (!p) {
    config_.start_writeback(start_, size_);
  }
  // Cleared after a failure too, so a later call does not try the same batch again. Zero also
  // makes the next record start a new batch, whatever start_ and bytes_ still hold.
  size_ = 0;
  return p;
}

Problem DiskWriter::finish_records() {
  // The batch must go out before the sync, or its records would not be covered by it.
  if (Problem p = end_batch()) {
    return p;
  }
  return config_.sync();
}

Problem DiskWriter::replace(platform::ReplacementFile* file,
                            std::string_view bytes) {
  if (Problem p = file->write(bytes)) {
    return p;
  }
  return file->commit();
}

Problem DiskWriter::copy(platform::ReplacementFile* file,
                         platform::ByteFile& from,
                         std::vector<uint8_t>& buffer) {
  uint64_t at = 0;
  for (;;) {
    size_t got;
    if (Problem p = from.read_some(at, buffer.data(), buffer.size(), &got)) {
      return p;
    }
    // Zero bytes read means the end of the source, so the buffer must have room for at least one
    // byte.
    if (got == 0) {
      return file->finish();
    }
    std::string_view piece(reinterpret_cast<const char*>(buffer.data()), got);
    if (Problem p = file->write(piece)) {
      return p;
    }
    at += got;
  }
}

Problem DiskWriter::copy_bytes(platform::ReplacementFile* file,
                               std::string_view bytes) {
  if (Problem p = file->write(bytes)) {
    return p;
  }
  return file->finish();
}

Problem DiskWriter::put_in_place(platform::ReplacementFile* file,
                                 const std::string* name) {
  return name ? file->commit_as(*name) : file->commit();
}

Problem DiskWriter::rename(platform::Env& env, platform::Folder at,
                           const std::string& from, const std::string& to,
                           bool replace) {
  if (env.rename(at, from.c_str(), at, to.c_str(), replace) != 0) {
    return Problem::failure(system_reason(errno));
  }
  return {};
}

Problem DiskWriter::remove(platform::Env& env, platform::Folder at,
                           const std::string& name) {
  if (env.unlink(at, name.c_str()) != 0) {
    return Problem::failure(system_reason(errno));
  }
  return {};
}

Problem DiskWriter::sync_folder(platform::Env& env, platform::Folder at) {
  if (env.sync_folder(at) != 0) {
    return Problem::failure(system_reason(errno));
  }
  return {};
}

Problem DiskWriter::write_piece(uint64_t offset, const uint8_t* bytes,
                                size_t n) {
  // Written first, so that a pending record cannot later overwrite this piece.
  if (Problem p = end_batch()) {
    return p;
  }
  return config_.write_at(offset, bytes, n);
}

Problem DiskWriter::set_length(uint64_t size) {
  // A pending record written after a cut could stretch the file again.
  if (Problem p = end_batch()) {
    return p;
  }
  return config_.set_length(size);
}

Problem PreviewWriter::write_record(uint64_t, const uint8_t* before,
                                    const uint8_t* after) {
  if (changed_) {
    changed_(before, after);
  }
  return {};
}

Problem PreviewWriter::end_batch() { return {}; }

Problem PreviewWriter::finish_records() { return {}; }

Problem PreviewWriter::replace(platform::ReplacementFile* file,
                               std::string_view) {
  // Noted by address, so replaced() must be asked about the same object.
  files_.push_back(file);
  return {};
}

Problem PreviewWriter::copy(platform::ReplacementFile*, platform::ByteFile&,
                            std::vector<uint8_t>&) {
  return {};
}

Problem PreviewWriter::copy_bytes(platform::ReplacementFile*,
                                  std::string_view) {
  return {};
}

Problem PreviewWriter::put_in_place(platform::ReplacementFile* file,
                                    const std::string*) {
  files_.push_back(file);
  return {};
}

Problem PreviewWriter::rename(platform::Env&, platform::Folder,
                              const std::string&, const std::string&, bool) {
  return {};
}

Problem PreviewWriter::remove(platform::Env&, platform::Folder,
                              const std::string&) {
  return {};
}

Problem PreviewWriter::sync_folder(platform::Env&, platform::Folder) {
  return {};
}

Problem PreviewWriter::write_piece(uint64_t, const uint8_t*, size_t) {
  return {};
}

Problem PreviewWriter::set_length(uint64_t) { return {}; }

bool PreviewWriter::replaced(const platform::ReplacementFile& file) const {
  for (const platform::ReplacementFile* which : files_) {
    if (which == &file) {
      return true;
    }
  }
  return false;
}
