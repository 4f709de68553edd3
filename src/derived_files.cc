/*
 * Derives the index and the area lists from the configuration file's records and puts them in
 * place through the writer. The new bytes are first gathered in DerivedFiles, by add() or
 * derive_from_disk() for the index and by remake_area_lists() for the lists;
 * replace_derived_files() writes what it finds there, so it has to come after them.
 * leave_area_lists() gives up the wanted lists that were not replaced.
 */
#include "derived_files.h"

#include "export/area_list.h"
#include "export/index_entry.h"
#include "platform/batches.h"
#include "record/layout.h"
#include "writers.h"

DerivedFiles::DerivedFiles(platform::Env& env) : index(env) {
  // Each slot gets its object here, as the functions below dereference them without a check.
  for (auto& list : area_lists) {
    list = std::make_unique<OutputFile>(env);
  }
}

void DerivedFiles::add(const uint8_t* record) {
  append_index_entry(record, &index_bytes);
}

Problem derive_from_disk(platform::ByteFile& config,
                         std::vector<uint8_t>& batch, DerivedFiles* files) {
  // add() only appends, so without this the new entries would follow those already gathered.
  files->index_bytes.clear();
  platform::Batches batches(config, kRecordSize, batch);
  return batches.each([files](uint8_t* record) {
    files->add(record);
    return true;
  });
}

// The areas are gathered once for all the lists, and a failed read returns before any list's new
// bytes are touched.
Problem remake_area_lists(platform::ByteFile& config,
                          std::vector<uint8_t>& batch, DerivedFiles* files) {
  std::vector<SquishArea> areas;
  platform::Batches batches(config, kRecordSize, batch);
  if (Problem p = batches.each([&areas](uint8_t* record) {
        areas.push_back(squish_area(record));
        return true;
      })) {
    return p;
  }
  for (size_t i = 0; i < kAreaListCount; ++i) {
    const std::optional<std::string>& old = files->area_lists_old[i];
    if (files->area_lists[i]->wanted) {
      // A list with no old text is passed as nullopt, which stays distinct from an old text that
      // is empty.
      files->area_lists_made[i] = update_squish_list(
          old ? std::optional<std::string_view>(*old) : std::nullopt, areas);
    }
  }
  return {};
}

// The index goes first, then the wanted lists in order. The first failure ends the work, and files
// already replaced are not put back here.
Problem replace_derived_files(DerivedFiles* files, Writer* writer) {
  if (Problem p = writer->replace(&files->index.file, files->index_bytes)) {
    return Problem::writing_failed(files->index.path, p);
  }
  for (size_t i = 0; i < kAreaListCount; ++i) {
    OutputFile& list = *files->area_lists[i];
    if (!list.wanted) {
      continue;
    }
    if (Problem p =
            writer->replace(&list.file, files->area_lists_made[i].bytes)) {
      return Problem::writing_failed(list.path, p);
    }
  }
  return {};
}

// Gives one problem for each list given up, and an empty vector when there was none.
std::vector<Problem> leave_area_lists(DerivedFiles* files) {
  std::vector<Problem> left;
  for (size_t i = 0; i < kAreaListCount; ++i) {
    OutputFile& list = *files->area_lists[i];
    if (list.wanted && !list.file.replaced()) {
      list.file.abandon();
      left.push_back(
          Problem::area_list_left(kAreaListKinds[i].noun, list.path));
    }
  }
  return left;
}
