/*
 * Gathers the index and the wanted area lists in memory, one record at a time, then puts them in
 * place through the writer, index first. The first failure is reported and ends the replacing, and
 * the lists not yet replaced are abandoned.
 */
#include "run_files.h"

#include "export/area_list.h"
#include "export/index_entry.h"
#include "platform/batches.h"
#include "report.h"
#include "writers.h"

void leave_area_lists(RunFiles* f) {
  for (size_t i = 0; i < kAreaListCount; ++i) {
    Replaced& r = *f->area_lists[i];
    // A list already in place stays: if the second of three wanted lists fails, the first is kept
    // and the other two are abandoned and reported.
    if (r.wanted && !r.file.replaced()) {
      r.file.abandon();
      report::problem(Msg::kAreaListLeft, kAreaListKinds[i].noun, r.path);
    }
  }
}

void Derived::add(const uint8_t* record) {
  append_index_entry(record, &f->index_bytes);
  for (size_t i = 0; i < kAreaListCount; ++i) {
    if (f->area_lists[i]->wanted) {
      kAreaListFormats[i].append_lines(record, &f->area_list_bytes[i]);
    }
  }
}

void Derived::clear() {
  f->index_bytes.clear();
  for (std::string& list : f->area_list_bytes) {
    list.clear();
  }
}

bool derive_from_disk(RunFiles* f, Derived* derived, std::string* err) {
  // add() appends, so bytes left from an earlier pass would put records in twice.
  derived->clear();
  platform::Batches batches(f->config, kRecordSize, f->batch);
  return batches.each(
      [derived](uint8_t* record) {
        derived->add(record);
        return true;
      },
      err);
}

bool replace_derived_files(RunFiles* f, Writer* writer) {
  std::string err;
  if (!writer->replace(&f->index.file, f->index_bytes, &err)) {
    report::problem(Msg::kErrorWriting, f->index.path, err);
    leave_area_lists(f);
    return false;
  }
  for (size_t i = 0; i < kAreaListCount; ++i) {
    Replaced& r = *f->area_lists[i];
    if (r.wanted && !writer->replace(&r.file, f->area_list_bytes[i], &err)) {
      report::problem(Msg::kErrorWriting, r.path, err);
      leave_area_lists(f);
      return false;
    }
  }
  return true;
}

