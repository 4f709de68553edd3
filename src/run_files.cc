#include "run_files.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <utility>

#include "base/text.h"
#include "export/derived_names.h"
#include "named_file.h"
#include "record/coding.h"

namespace {

// How many records are read, and written back, at a time.
constexpr size_t kRecordsPerBatch = 512;

// What reading the records before the prompt found.
struct RecordFindings {
  bool tag_found = false;  // a record carries the search tag
};

// Takes in one record before the prompt: it must be an area record, its
// tag is wanted from the lists, and the area lists take what they need of
// it.  False, with the problem in *problem, when the run cannot use it: a
// Problem is made only then, as this runs for every record.
bool take_record(const RunSettings& s, const uint8_t* r, RunFiles* f,
                 RecordFindings* findings, Problem* problem) {
  if (!is_area_record(r)) {
    *problem = Problem::not_area_file(s.config_path, long(f->record_count + 1));
    return false;
  }
  if (!want_tag_of(r, &f->descriptions, problem)) {
    *problem = Problem::error_reading(s.config_path, problem->reason);
    return false;
  }
  findings->tag_found = findings->tag_found ||
                        (!s.search_tag.empty() && tagged(r, s.search_tag_text));
  take_areas(f->area_lists, r);
  return true;
}

// Reads every whole record once before the prompt, a batch at a time into
// its place among the records kept, each taken in while it is fresh.  A
// file cut short meanwhile keeps the records read.
Problem read_records(const RunSettings& s, RunFiles* f,
                     RecordFindings* findings) {
  size_t records = size_t(f->config.size() / kRecordSize);
  if (Problem p = start_wanted_tags(s, records, &f->descriptions)) {
    return Problem::error_reading(s.config_path, p.reason);
  }
  // Had now for what reads a file after the prompt (a backup's copy, an
  // undo's records).
  f->batch.resize(kRecordSize * kRecordsPerBatch);
  // Every byte is read before it is looked at: none is set first.
  size_t size = records * kRecordSize;
  f->records = std::make_unique_for_overwrite<uint8_t[]>(size);
  Problem taken;  // made once: this runs for every record
  for (size_t at = 0; at < size;) {
    size_t want = std::min(kRecordSize * kRecordsPerBatch, size - at);
    size_t got;
    if (Problem p = f->config.read_some(at, &f->records[at], want, &got)) {
      return Problem::error_reading(s.config_path, p.reason);
    }
    for (size_t k = 0; k < got / kRecordSize; ++k) {
      if (!take_record(s, &f->records[at + k * kRecordSize], f, findings,
                       &taken)) {
        return taken;
      }
      ++f->record_count;
    }
    if (got < want) {
      break;
    }
    at += got;
  }
  return {};
}

Problem open_config(const RunSettings& s, RunMode mode, RunFiles* f,
                    RecordFindings* findings) {
  const platform::Place& place = f->config_place;
  bool writes = mode == RunMode::kRun;
  bool in_use;
  if (Problem p = f->config.open(place, writes, &in_use)) {
    // Where opening locks (Windows), another run holds it open so.
    if (in_use) {
      return Problem::in_use_by_program(s.config_path, p.reason);
    }
    return Problem::config_not_opened(s.config_path, p.reason);
  }
  // A preview opens it read-only, but refuses what a run could not write.
  if (mode == RunMode::kPreview &&
      f->env.may_write(place.at(), place.name.c_str()) != 0) {
    return Problem::config_not_opened(s.config_path, system_reason(errno));
  }
  // One run at a time: a second one would lose the first one's changes.
  // A preview or a listing, which change nothing, share the file.
  platform::LockResult locked = f->config.lock(writes);
  if (locked == platform::LockResult::kBusy) {
    return Problem::in_use(s.config_path);
  }
  if (locked == platform::LockResult::kInUse) {
    return Problem::in_use_by_program(s.config_path, system_reason(EBUSY));
  }
  if (Problem p = board_sized(s.config_path, f->config)) {
    return p;
  }
  return read_records(s, f, findings);
}

// The files named, in the order of their roles, told apart: the area lists
// and the backups are placed on the way.
Problem check_names(const RunSettings& s, RunFiles* f,
                    const platform::FileId& index_id) {
  std::vector<FileRole> roles = {
      {&s.config_path, "-c", f->config.id(), true, nullptr}};
  add_description_roles(s, f->descriptions, &roles);
  OutputFile& index = f->index.output;
  roles.push_back(
      {&index.path, "index", index_id, index.place.exists, &index.place});
  if (Problem p = place_area_lists(f->env, f->area_lists, &roles)) {
    return p;
  }
  if (Problem p = place_backups(f->env, s, f->config, f->config_found,
                                f->area_lists, &f->backups)) {
    return p;
  }
  add_backup_roles(s, f->backups, &roles);
  return same_files(roles);
}

// Through a link, the index and the backups named after the configuration
// file as typed, beside the link, are not the board's: each one there is
// told, and never used.
std::vector<Problem> beside_link(const RunSettings& s, const RunFiles& f) {
  std::vector<Problem> found;
  if (!f.config_place.through_link) {
    return found;
  }
  std::string folder = platform::folder_from_here(f.env, f.config_place) + "/";
  std::string index_path;
  std::vector<std::pair<std::string, std::string>> names;
  if (derive_index_path(s.config_path, &index_path)) {
    names.push_back({index_path, f.index.output.path});
  }
  std::string backup = derive_backup_path(s.config_path);
  names.push_back({backup, derive_backup_path(f.config_found)});
  platform::Place there, here;
  platform::WayRefusal why;
  for (const auto& [typed, used] : names) {
    if (platform::locate(f.env, typed, &there, &why) && there.exists &&
        !(platform::locate(f.env, used, &here, &why) &&
          one_file(there, here))) {
      found.push_back(Problem::beside_link(typed, folder));
    }
  }
  // The older backups beside the link, where that is another folder.
  std::vector<std::string> entries;
  if (!platform::locate(f.env, backup, &there, &why) ||
      (platform::locate(f.env, names.back().second, &here, &why) &&
       there.folder_status.id == here.folder_status.id) ||
      f.env.list_folder(there.at(), &entries) != 0) {
    return found;
  }
  std::sort(entries.begin(), entries.end());
  for (const std::string& name : entries) {
    if (numbered_backup_number(s.config_path, name) > 0) {
      found.push_back(Problem::beside_link(
          std::string(split_path(backup).folder) + name, folder));
    }
  }
  return found;
}

// The temporary files a killed run left beside the files of this one (the
// index, the area lists, the backups, each where `targets` say), and the
// configuration file's newest backup: the next run removes them, but first
// says what they tell.
Problem earlier_run(const RunSettings& s, const RunFiles& f,
                    const std::vector<const OutputFile*>& targets) {
  std::vector<std::string> left;
  std::vector<int64_t> times;
  for (const OutputFile* target : targets) {
    if (!target->placed) {
      continue;
    }
    for (const platform::LeftOver& l :
         platform::left_over_temps(f.env, target->place)) {
      left.push_back(std::string(split_path(target->path).folder) + l.name);
      times.push_back(l.modified);
    }
  }
  if (left.empty()) {
    return {};
  }
  std::string backup;
  int64_t backup_time = 0;
  if (!newest_backup(f.env, f.config_found, &backup, &backup_time)) {
    backup.clear();
  }
  return Problem::earlier_run_unfinished(s.config_path, left, times, backup,
                                         backup_time);
}

// The files a run replaces, whose temporary files a killed run may have
// left; in a listing, the index and the configuration file's backup.
std::vector<const OutputFile*> replaced_files(const RunFiles& f) {
  std::vector<const OutputFile*> targets = {&f.index.output};
  for (const auto& list : f.area_lists) {
    targets.push_back(&list->output);
  }
  for (const auto& k : f.backups.kept) {
    targets.push_back(&k->backup);
  }
  return targets;
}

// The space the configuration file takes beyond its size now: an undo
// that puts back a longer backup stretches it, and that cannot be
// reserved without changing the file before the prompt, so the file
// system is asked, once the other files have taken theirs.
Problem space_to_grow(const RunSettings& s, RunFiles* f, uint64_t size,
                      SpaceClaims* claims) {
  if (size <= f->config.size()) {
    return {};
  }
  if (!claim_space(f->env, f->config_place.at(), size - f->config.size(),
                   claims)) {
    return Problem::no_space(s.config_path, system_reason(ENOSPC));
  }
  return {};
}

// The space of the files replaced: the index's for the records it will
// describe (for an undo, the backup's), the area lists', the backups'; and
// the configuration file's own rewrite within the file-size limit.
Problem make_spaces(const RunSettings& s, RunMode mode, RunFiles* f) {
  // An undo stopped part way writes the index of the records as they stand.
  size_t records =
      s.undo ? std::max(f->undo.count, f->record_count) : f->record_count;
  reserve_index(records, &f->index);
  // The configuration file's own rewrite must not cross ulimit -f either,
  // nor an undo's, to the backup's length.
  uint64_t limit = f->env.file_size_limit();
  if (f->config.size() > limit) {
    return Problem::too_large(s.config_path, system_reason(EFBIG));
  }
  uint64_t size =
      std::max(s.undo ? f->undo_source().size() : 0, f->config.size());
  if (size > limit) {
    return Problem::would_be_too_large(s.config_path, system_reason(EFBIG));
  }
  bool run = mode == RunMode::kRun;
  SpaceClaims claims;
  if (Problem p = make_index_space(run, f->env, f->config.status(), records,
                                   &claims, &f->index)) {
    return p;
  }
  if (Problem p = make_area_list_space(run, f->env, f->config.status(), &claims,
                                       f->area_lists)) {
    return p;
  }
  if (Problem p = make_backup_space(run, f->env, &claims, &f->backups)) {
    return p;
  }
  return space_to_grow(s, f, size, &claims);
}

}  // namespace

RunFiles::RunFiles(platform::Env& e) : env(e), config(e), index(e) {}

Problem place_config(const RunSettings& s, RunFiles* f) {
  if (Problem p = locate_or_refuse(f->env, s.config_path, &f->config_place,
                                   Problem::config_not_opened)) {
    return p;
  }
  f->config_found = found_path(f->env, s.config_path, f->config_place);
  return {};
}

Problem open_run_files(const RunSettings& s, RunMode mode, ShowText show_name,
                       ShowText show, RunFiles* f) {
  RecordFindings findings;
  if (mode != RunMode::kListing) {
    f->area_lists = given_area_lists(f->env, s);
  }
  if (Problem p = open_config(s, mode, f, &findings)) {
    return p;
  }
  // A listing needs no index: one it may not look at goes untold.
  if (mode == RunMode::kListing) {
    if (!find_index(f->env, f->config_found, f->config_place, f->record_count,
                    &f->index)) {
      look_at_index(f->env, f->records.get(), f->record_count, &f->index);
    }
    OutputFile backup(f->env);
    backup.path = derive_backup_path(f->config_found);
    place_output(f->env, &backup);
    f->beside_link = beside_link(s, *f);
    f->earlier_run = earlier_run(s, *f, {&f->index.output, &backup});
    return {};
  }
  // A tag no record carries is a value the run cannot use.
  if (!s.search_tag.empty() && !findings.tag_found) {
    return Problem::tag_not_in_config(s.search_tag, s.config_path);
  }
  if (Problem p = open_descriptions(f->env, s, &f->descriptions)) {
    return p;
  }
  platform::FileId index_id;
  if (Problem p = open_index(f->env, f->config_found, f->config_place,
                             f->record_count, &f->index, &index_id)) {
    return p;
  }
  if (Problem p = check_names(s, f, index_id)) {
    return p;
  }
  f->beside_link = beside_link(s, *f);
  // A run that keeps no backup still removes what a killed run left beside
  // the newest one, so it names that too.
  std::vector<const OutputFile*> targets = replaced_files(*f);
  OutputFile newest(f->env);
  if (f->backups.kept.empty()) {
    newest.path = derive_backup_path(f->config_found);
    place_output(f->env, &newest);
    targets.push_back(&newest);
  }
  f->earlier_run = earlier_run(s, *f, targets);
  // An undo's index and lists are those of the records it puts back.
  if (s.undo) {
    if (Problem p = read_undo_records(s, *f->backups.kept[0], f->batch.size(),
                                      f->area_lists, &f->undo)) {
      return p;
    }
  }
  if (Problem p = make_area_lists(f->env, s.undo, show_name, show,
                                  f->config_place, f->area_lists)) {
    return p;
  }
  if (Problem p = look_at_kept(f->env, s, f->area_lists, &f->backups)) {
    return p;
  }
  if (Problem p = make_spaces(s, mode, f)) {
    return p;
  }
  if (mode == RunMode::kPreview) {
    look_at_index(f->env, f->records.get(), f->record_count, &f->index);
  }
  return {};
}

Problem close_config(RunFiles* f) { return f->config.close(); }

Problem config_as_read(const RunSettings& s, const RunFiles& f) {
  if (!f.config.as_opened(f.config_place)) {
    return Problem::changed_at_prompt(s.config_path);
  }
  return {};
}

NextRecords config_records(RunFiles* f) {
  auto next = std::make_shared<size_t>(0);
  return [f, next](uint8_t** records, size_t* count, uint64_t* offset) {
    *count = std::min(kRecordsPerBatch, f->record_count - *next);
    *records = f->records.get() + *next * kRecordSize;
    *offset = uint64_t(*next) * kRecordSize;
    *next += *count;
    return Problem();
  };
}
