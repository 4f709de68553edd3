/*
 * Locates, compares, builds and replaces the index derived from a configuration file, which holds
 * one entry for each record in record order. An IndexFile carries the state between the steps:
 * find_index, alone or through open_index, must settle its path and place first, because the later
 * steps branch on whether the index exists. make_index_space then readies the temporary file,
 * derive_index or repeated calls of add fill `bytes`, and replace_index hands those to the writer.
 * look_at_index only gathers figures on the old index, and index_figures sums up the outcome at
 * the end.
 */
#include "index_file.h"

#include <algorithm>
#include <cerrno>

#include "base/text.h"
#include "export/derived_names.h"
#include "named_file.h"
#include "platform/batches.h"
#include "record/layout.h"
#include "writers.h"

namespace {

// How the index stands against the configuration file's `count` whole
// records at `records`, a batch of them at a time beside the same stretch
// of the index; false when it cannot be told (the index cannot be opened or
// read).
bool compare_index(platform::Env& env, const uint8_t* records, size_t count,
                   IndexFile* index_file) {
  platform::ByteFile index(env);
  if (index.open(index_file->output.place, false)) {
    return false;
  }
  constexpr size_t kBatch = 512;
  IndexComparison& c = index_file->now;
  // The figures start afresh, since `differing` is summed over the batches and would otherwise add
  // to an earlier comparison.
  c = IndexComparison();
  c.wanted = count;
  c.held = index.size() / kIndexEntrySize;
  c.trailing = index.size() % kIndexEntrySize;
  std::string wanted;
  std::vector<char> held;
  uint64_t at = 0;
  // Stops at the end of the shorter side, so entries that one side lacks altogether show in
  // `wanted` against `held`. With 1200 records and an index as long, the batches are 512, 512 and
  // 176.
  for (size_t first = 0; first < count && at < index.size();) {
    size_t n = std::min(kBatch, count - first);
    wanted.clear();
    for (size_t k = first; k < first + n; ++k) {
      append_index_entry(records + k * kRecordSize, &wanted);
    }
    held.resize(wanted.size());
    size_t got;
    if (index.read_some(at, held.data(), held.size(), &got)) {
      // The figures may be half filled here; the false result ends up in `compared`, which makes
      // index_figures leave them out.
      return false;
    }
    // The index may end inside the batch, so only the `got` bytes read are compared, not the rest
    // of the buffer.
    c.differing +=
        differing_entries(wanted, std::string_view(held.data(), got));
    at += got;
    first += n;
  }
  return true;
}

}  // namespace

void IndexFile::add(const uint8_t* record) {
  append_index_entry(record, &bytes);
}

Problem find_index(platform::Env& env, const std::string& config_path,
                   const platform::Place& config_place, size_t records,
                   IndexFile* index_file) {
  OutputFile& index = index_file->output;
  if (!derive_index_path(config_path, &index.path)) {
    return Problem::no_dot(config_path);
  }
  if (Problem p = locate_or_refuse(env, index.path, &index.place,
                                   Problem::index_not_opened)) {
    return p;
  }
  // Set only once the place is known; the returns above leave it as it was.
  index.placed = true;
  if (index.place.exists) {
    return {};
  }
  // A missing index is accepted, to be created, only when there are records; with none it is
  // reported as a file not found.
  if (records == 0) {
    return Problem::index_not_opened(index.path, system_reason(ENOENT));
  }
  // A configuration file reached through a link to another name keeps the
  // name derived from the one typed.
  PathParts typed = split_path(config_path);
  std::string made;
  // If config.dat was typed and the place's name is CONFIG.DAT, the new index takes its name from
  // CONFIG.DAT, in the folder as typed. Path and place name change together, so that messages and
  // the file made agree.
  if (equal_ignoring_case(config_place.name, typed.name) &&
      derive_index_path(std::string(typed.folder) + config_place.name, &made)) {
    index.path = made;
    index.place.name = std::string(split_path(made).name);
  }
  return {};
}

// A missing index that find_index accepts is no problem here either, but `*id` is then left
// untouched, so the caller must check `place.exists` before using it.
Problem open_index(platform::Env& env, const std::string& config_path,
                   const platform::Place& config_place, size_t records,
                   IndexFile* index_file, platform::FileId* id) {
  if (Problem p =
          find_index(env, config_path, config_place, records, index_file)) {
    return p;
  }
  OutputFile& index = index_file->output;
  if (!index.place.exists) {
    return {};
  }
  platform::ByteFile file(env);
  if (Problem p = file.open(index.place, false)) {
    return Problem::index_not_opened(index.path, p.reason);
  }
  *id = file.id();
  return {};
}

void look_at_index(platform::Env& env, const uint8_t* records, size_t count,
                   IndexFile* index) {
  if (!index->output.place.exists) {
    index->missing = true;
    return;
  }
  index->compared = compare_index(env, records, count, index);
}

void reserve_index(size_t records, IndexFile* index) {
  index->bytes.reserve(records * kIndexEntrySize);
}

Problem make_index_space(bool run, platform::Env& env,
                         const platform::FileStatus& config, size_t records,
                         SpaceClaims* claims, IndexFile* index) {
  OutputFile& r = index->output;
  // The configuration file's mode, owner and group are passed on only for an index that does not
  // exist yet.
  const platform::FileStatus* like = r.place.exists ? nullptr : &config;
  // The space asked for is the exact size of `bytes` once each of the `records` has added its
  // entry.
  return make_space(run, env, &r, records * kIndexEntrySize, like,
                    platform::Takes::kModeOwnerAndGroup, claims,
                    [&r](const std::string& reason) {
                      return Problem::index_folder(r.path, r.place.exists,
                                                   r.place.folder_path, reason);
                    });
}

Problem derive_index(platform::ByteFile& config, std::vector<uint8_t>& batch,
                     IndexFile* index) {
  // Entries are appended, so any left from an earlier pass would double the index.
  index->bytes.clear();
  platform::Batches batches(config, kRecordSize, batch);
  return batches.each([index](uint8_t* record) {
    index->add(record);
    return true;
  });
}

Problem replace_index(platform::Env& env, IndexFile* index, Writer* writer) {
  index->already = holds_already(env, index->output, index->bytes);
  // An index that already holds these bytes is left alone: the temporary file is given up and the
  // run counts it as already right, not as written.
  if (index->already) {
    index->output.file.abandon();
    return {};
  }
  if (Problem p = writer->replace(&index->output.file, index->bytes)) {
    return writing_problem(index->output, p);
  }
  return {};
}

IndexFigures index_figures(const IndexFile& index, const Writer& writer,
                           bool look) {
  IndexFigures figures;
  figures.written = writer.replaced(index.output.file);
  figures.already = index.already;
  figures.created = !index.output.place.exists;
  figures.path = index.output.path;
  figures.bytes = long(index.bytes.size());
  if (look && index.compared) {
    // This points into `index`, which must therefore outlive the figures.
    figures.now = &index.now;
  }
  return figures;
}
