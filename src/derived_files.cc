#include "derived_files.h"

#include "export/index_entry.h"
#include "platform/batches.h"
#include "record/layout.h"
#include "writers.h"

void DerivedFiles::add(const uint8_t* record) {
  append_index_entry(record, &index_bytes);
}

Problem derive_from_disk(platform::ByteFile& config,
                         std::vector<uint8_t>& batch, DerivedFiles* files) {
  files->index_bytes.clear();
  platform::Batches batches(config, kRecordSize, batch);
  return batches.each([files](uint8_t* record) {
    files->add(record);
    return true;
  });
}

Problem replace_index(DerivedFiles* files, Writer* writer) {
  if (Problem p = writer->replace(&files->index.file, files->index_bytes)) {
    return Problem::error_writing(files->index.path, p.reason);
  }
  return {};
}
