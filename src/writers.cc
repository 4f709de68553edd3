#include "writers.h"

#include "record/layout.h"

bool DiskWriter::write_record(uint64_t offset, const uint8_t*,
                              const uint8_t* after, std::string* err) {
  bool follows = size_ > 0 && offset == start_ + size_ && after == bytes_ + size_;
  if (!follows) {
    if (!end_batch(err)) {
      return false;
    }
    start_ = offset;
    bytes_ = after;
  }
  size_ += kRecordSize;
  return true;
}

bool DiskWriter::end_batch(std::string* err) {
  if (size_ == 0) {
    return true;
  }
  bool ok = config_.write_at(start_, bytes_, size_, err);
  // The disk can take these while the pass goes on, rather than all at
  // the sync that ends it.
  if (ok) {
    config_.start_writeback(start_, size_);
  }
  size_ = 0;
  return ok;
}

bool DiskWriter::finish_records(std::string* err) {
  return end_batch(err) && config_.sync(err);
}

bool DiskWriter::replace(platform::ReplacementFile* file,
                         std::string_view bytes, std::string* err) {
  return file->write(bytes, err) && file->commit(err);
}

bool DiskWriter::copy(platform::ReplacementFile* file, platform::ByteFile& from,
                      std::vector<uint8_t>& buffer, std::string* err) {
  uint64_t at = 0;
  for (;;) {
    size_t got;
    if (!from.read_some(at, buffer.data(), buffer.size(), &got, err)) {
      return false;
    }
    if (got == 0) {
      return file->commit(err);
    }
    std::string_view piece(reinterpret_cast<const char*>(buffer.data()), got);
    if (!file->write(piece, err)) {
      return false;
    }
    at += got;
  }
}

bool DiskWriter::rename(platform::Env& env, platform::Folder at,
                        const std::string& from, const std::string& to,
                        bool replace, std::string* err) {
  if (env.rename(at, from.c_str(), at, to.c_str(), replace) != 0) {
    *err = platform::error_text();
    return false;
  }
  return true;
}

bool DiskWriter::remove(platform::Env& env, platform::Folder at,
                        const std::string& name, std::string* err) {
  if (env.unlink(at, name.c_str()) != 0) {
    *err = platform::error_text();
    return false;
  }
  return true;
}

bool DiskWriter::sync_folder(platform::Env& env, platform::Folder at,
                             std::string* err) {
  if (env.sync_folder(at) != 0) {
    *err = platform::error_text();
    return false;
  }
  return true;
}

bool DiskWriter::write_piece(uint64_t offset, const uint8_t* bytes, size_t n,
                             std::string* err) {
  return end_batch(err) && config_.write_at(offset, bytes, n, err);
}

bool DiskWriter::set_length(uint64_t size, std::string* err) {
  return end_batch(err) && config_.set_length(size, err);
}

bool PreviewWriter::write_record(uint64_t, const uint8_t* before,
                                const uint8_t* after, std::string*) {
  changed_(before, after);
  return true;
}

bool PreviewWriter::end_batch(std::string*) { return true; }

bool PreviewWriter::finish_records(std::string*) { return true; }

bool PreviewWriter::replace(platform::ReplacementFile* file, std::string_view,
                           std::string*) {
  files_.push_back(file);
  return true;
}

bool PreviewWriter::copy(platform::ReplacementFile* file, platform::ByteFile&,
                        std::vector<uint8_t>&, std::string*) {
  files_.push_back(file);
  return true;
}

bool PreviewWriter::rename(platform::Env&, platform::Folder, const std::string&,
                           const std::string&, bool, std::string*) {
  return true;
}

bool PreviewWriter::remove(platform::Env&, platform::Folder, const std::string&,
                           std::string*) {
  return true;
}

bool PreviewWriter::sync_folder(platform::Env&, platform::Folder,
                                std::string*) {
  return true;
}

bool PreviewWriter::write_piece(uint64_t, const uint8_t*, size_t,
                                std::string*) {
  return true;
}

bool PreviewWriter::set_length(uint64_t, std::string*) { return true; }

bool PreviewWriter::replaced(const platform::ReplacementFile& file) const {
  for (const platform::ReplacementFile* which : files_) {
    if (which == &file) {
      return true;
    }
  }
  return false;
}
