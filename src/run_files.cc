#include "run_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include "areas/passes.h"
#include "base/text.h"
#include "export/area_list.h"
#include "export/derived_names.h"
#include "export/index_entry.h"
#include "list_file.h"
#include "named_file.h"
#include "platform/batches.h"
#include "platform/replacement_file.h"
#include "record/coding.h"

namespace {

// How many records are read, and written back, at a time.
constexpr size_t kRecordsPerBatch = 512;

// What reading the records before the prompt found.
struct RecordFindings {
  bool tag_found = false;  // a record carries the search tag
};

// Takes in one record before the prompt: it must be an area record, its
// tag is wanted from the list, and the area lists' lines it will get take
// space.  False, with the problem in *problem, when the run cannot use it:
// a Problem is made only then, as this runs for every record.
bool take_record(const RunSettings& s, const uint8_t* r, bool wants_tags,
                 RunFiles* f, RecordFindings* findings, Problem* problem) {
  // A record whose description has no NUL is no area record: a text file
  // given as -c would otherwise be written into.
  if (!std::memchr(r, 0, kDescription.width)) {
    *problem = Problem::not_area_file(s.config_path, long(f->record_count + 1));
    return false;
  }
  if (wants_tags) {
    if (Problem p = add_wanted_tag(&f->tags, decode_text(r, kTag))) {
      *problem = Problem::error_reading(s.config_path, p.reason);
      return false;
    }
  }
  findings->tag_found = findings->tag_found ||
                        (!s.search_tag.empty() && tagged(r, s.search_tag_text));
  take_areas(f->area_lists, r);
  return true;
}

// Reads every whole record once before the prompt.
Problem read_records(const RunSettings& s, RunFiles* f,
                     RecordFindings* findings) {
  // Only the tags the list is asked for.
  bool wants_tags = !s.list_paths.empty() && s.search_tag.empty();
  size_t records = size_t(f->config.size() / kRecordSize);
  reset_wanted_tags(&f->tags, wants_tags ? std::min(records, kMostAreas) : 1);
  if (!s.list_paths.empty() && !s.search_tag.empty()) {
    if (Problem p = add_wanted_tag(&f->tags, s.search_tag_text)) {
      return Problem::error_reading(s.config_path, p.reason);
    }
  }
  f->batch.resize(kRecordSize * kRecordsPerBatch);
  platform::Batches batches(f->config, kRecordSize, f->batch);
  Problem taken;
  if (Problem p = batches.each([&](uint8_t* r) {
        bool fine = take_record(s, r, wants_tags, f, findings, &taken);
        ++f->record_count;
        return fine;
      })) {
    return Problem::error_reading(s.config_path, p.reason);
  }
  return taken;
}

Problem open_config(const RunSettings& s, RunMode mode, RunFiles* f,
                    RecordFindings* findings) {
  platform::Place place;
  if (Problem p = locate_or_refuse(f->env, s.config_path, &place,
                                   Problem::config_not_opened)) {
    return p;
  }
  f->config_place = place;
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
  return read_records(s, f, findings);
}

// Finds the index: the name derived from the configuration file's as
// typed, found as the walk finds names.  Where there is none, and the
// configuration file holds a whole record, it is where a run makes it: in
// the folder the walk looked in, named after the configuration file as
// found there (SYSMSG.DAT found as sysmsg.dat gives sysmsg.idx), so that
// the next run finds it.
Problem find_index(const RunSettings& s, RunFiles* f) {
  OutputFile& index = f->derived.index;
  if (!derive_index_path(s.config_path, &index.path)) {
    return Problem::no_dot(s.config_path);
  }
  if (Problem p = locate_or_refuse(f->env, index.path, &index.place,
                                   Problem::index_not_opened)) {
    return p;
  }
  index.placed = true;
  if (index.place.exists) {
    return {};
  }
  if (f->record_count == 0) {
    return Problem::index_not_opened(index.path, system_reason(ENOENT));
  }
  // A configuration file reached through a link to another name keeps the
  // name derived from the one typed.
  PathParts typed = split_path(s.config_path);
  std::string made;
  if (equal_ignoring_case(f->config_place.name, typed.name) &&
      derive_index_path(std::string(typed.folder) + f->config_place.name,
                        &made)) {
    index.path = made;
    index.place.name = std::string(split_path(made).name);
  }
  return {};
}

// How the index at `f->derived.index` stands against the records as they
// are, read a batch at a time beside the same stretch of the index; false
// when it cannot be told (the index cannot be opened or read).
bool compare_index(RunFiles* f) {
  platform::ByteFile index(f->env);
  if (index.open(f->derived.index.place, false)) {
    return false;
  }
  IndexComparison& c = f->index_now;
  c = IndexComparison();
  c.wanted = f->record_count;
  c.held = index.size() / kIndexEntrySize;
  c.trailing = index.size() % kIndexEntrySize;
  std::string wanted;
  std::vector<char> held;
  uint64_t at = 0;
  platform::Batches batches(f->config, kRecordSize, f->batch);
  for (;;) {
    uint8_t* records;
    size_t count;
    uint64_t offset;
    if (batches.next(&records, &count, &offset)) {
      return false;
    }
    if (count == 0 || at >= index.size()) {
      return true;
    }
    wanted.clear();
    for (size_t k = 0; k < count; ++k) {
      append_index_entry(records + k * kRecordSize, &wanted);
    }
    held.resize(wanted.size());
    size_t got;
    if (index.read_some(at, held.data(), held.size(), &got)) {
      return false;
    }
    c.differing +=
        differing_entries(wanted, std::string_view(held.data(), got));
    at += got;
  }
}

// The index of a run or a preview: found, or to be made, and an existing
// one a regular file.
Problem open_index(const RunSettings& s, RunFiles* f, platform::FileId* id) {
  if (Problem p = find_index(s, f)) {
    return p;
  }
  OutputFile& index = f->derived.index;
  index.wanted = true;
  if (!index.place.exists) {
    return {};
  }
  platform::ByteFile file(f->env);
  if (Problem p = file.open(index.place, false)) {
    return Problem::index_not_opened(index.path, p.reason);
  }
  *id = file.id();
  return {};
}

// A look's view of the index found: missing, or how it stands against the
// records.
void look_at_index(RunFiles* f) {
  if (!f->derived.index.place.exists) {
    f->index_missing = true;
    return;
  }
  f->index_compared = compare_index(f);
}

// Where a file to be replaced is to go.  A folder missing on the way is
// noted, and told where the file would be written; any other refusal of the
// walk is the problem.
Problem place_output(platform::Env& env, OutputFile* r) {
  platform::WayRefusal why;
  r->placed = platform::locate(env, r->path, &r->place, &why);
  if (r->placed) {
    return {};
  }
  if (why.kind != platform::WayRefusal::Kind::kSystem) {
    return way_problem(r->path, why);
  }
  r->missing = why.error;
  return {};
}

struct Role {
  const std::string* name;
  const char* role;
  platform::FileId id;
  bool exists;
  const platform::Place* place;
};

// No file named twice, or a run would write one over another.
Problem same_files(const std::vector<Role>& roles) {
  for (size_t i = 0; i < roles.size(); ++i) {
    for (size_t j = i + 1; j < roles.size(); ++j) {
      bool same =
          roles[i].exists && roles[j].exists
              ? roles[i].id == roles[j].id
              : !roles[i].exists && !roles[j].exists &&
                    platform::same_new_file(*roles[i].place, *roles[j].place);
      if (same) {
        return Problem::same_file(*roles[i].name, roles[i].role, *roles[j].name,
                                  roles[j].role);
      }
    }
  }
  return {};
}

// The space asked of each file system so far, by its id, as the files
// replaced take it.
using SpaceClaims = std::map<uint64_t, uint64_t>;

// Adds `space` bytes to what the run asks of the file system `folder` is on
// (`claims` sums them by file system), and tells whether it has them.
// Where the file system cannot be asked, the writes will tell.
bool claim_space(platform::Env& env, platform::Folder folder, uint64_t space,
                 SpaceClaims* claims) {
  platform::FreeSpace fs;
  if (env.free_space(folder, &fs) != 0) {
    return true;
  }
  uint64_t& same_fs = (*claims)[fs.file_system];
  same_fs += space;
  return same_fs <= fs.available;
}

// Makes the temporary file of `r` and gives it `space` bytes, with the mode
// and owner of `like` when given; a preview only makes sure that it could,
// and that the space is there (`claims` sums the space asked of each file
// system).  A failure holds the system's reason, and *step says which step
// failed.
Problem make_space(RunMode mode, platform::Env& env, OutputFile* r,
                   uint64_t space, const platform::FileStatus* like,
                   SpaceClaims* claims, platform::ReplaceStep* step) {
  if (mode == RunMode::kRun) {
    return r->file.create(r->place, space, like, step);
  }
  if (Problem p = platform::can_replace(env, r->place, step)) {
    return p;
  }
  *step = platform::ReplaceStep::kSpace;
  if (!claim_space(env, r->place.at(), space, claims)) {
    return Problem::failure(system_reason(ENOSPC));
  }
  if (space > env.file_size_limit()) {
    return Problem::failure(system_reason(EFBIG));
  }
  return {};
}

// The space for a file not yet written could not be had, for the system's
// `reason`: no space, or more than the file-size limit allows.  Nothing is
// written yet, and the message says so.
Problem space_problem(const std::string& path, const std::string& reason) {
  if (reason == system_reason(EFBIG)) {
    return Problem::would_be_too_large(path, reason);
  }
  if (platform::means_no_space(reason)) {
    return Problem::no_space(path, reason);
  }
  return Problem::space_failed(path, reason);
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

// A file to be replaced could not be made ready, for the system's `reason`,
// at `step`: one another program holds open is in use; for want of space,
// space_problem() says which; else `other` says it as the file's role does.
Problem replace_problem(const std::string& path, platform::ReplaceStep step,
                        const std::string& reason, Problem other) {
  if (step == platform::ReplaceStep::kInUse) {
    return Problem::in_use_by_program(path, reason);
  }
  if (step == platform::ReplaceStep::kSpace) {
    return space_problem(path, reason);
  }
  return other;
}

// The space of the files replaced: the index's for the records it will
// describe (for an undo, the backup's), the area lists', the backups'.
Problem make_spaces(const RunSettings& s, RunMode mode, RunFiles* f) {
  DerivedFiles& d = f->derived;
  // An undo stopped part way writes the index of the records as they stand.
  size_t records = s.undo ? std::max(f->undo_record_count, f->record_count)
                          : f->record_count;
  uint64_t index_space = records * kIndexEntrySize;
  // The memory the index takes is had here, before the prompt: a run that
  // cannot have it stops with nothing changed.
  d.index_bytes.reserve(index_space);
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
  SpaceClaims claims;
  platform::ReplaceStep step;
  // A new index takes the configuration file's mode, owner and group.
  const platform::FileStatus* index_like =
      d.index.place.exists ? nullptr : &f->config.status();
  if (Problem p = make_space(mode, f->env, &d.index, index_space, index_like,
                             &claims, &step)) {
    return replace_problem(
        d.index.path, step, p.reason,
        Problem::index_folder(d.index.path, d.index.place.folder_path,
                              p.reason));
  }
  // A new list takes them too, as the index does.
  for (auto& list : f->area_lists) {
    OutputFile& r = list->output;
    const platform::FileStatus* list_like =
        list->existed() ? nullptr : &f->config.status();
    if (Problem p = make_space(mode, f->env, &r, list->space, list_like,
                               &claims, &step)) {
      return replace_problem(r.path, step, p.reason,
                             Problem::area_list_not_written(
                                 r.path, list->format.option.noun, p.reason));
    }
  }
  // Each new backup takes its file's space, with its file's mode and owner.
  for (auto& k : f->backups.kept) {
    if (k->backup_is_current) {
      continue;
    }
    if (Problem p = make_space(mode, f->env, &k->backup, k->file->size(),
                               &k->file->status(), &claims, &step)) {
      return replace_problem(k->backup.path, step, p.reason,
                             Problem::error_writing(k->backup.path, p.reason));
    }
  }
  return space_to_grow(s, f, size, &claims);
}

// Whether two places name one file: one that exists, or one name in one
// folder that differs at most in the case of its letters, as the walk
// matches names.
bool one_file(const platform::Place& a, const platform::Place& b) {
  if (a.exists || b.exists) {
    return a.exists && b.exists && a.status.id == b.status.id;
  }
  return a.folder_status.id == b.folder_status.id &&
         equal_ignoring_case(a.name, b.name);
}

// The backups' places: of the configuration file, and with -b of each area
// list there is.  An undo needs the configuration file's backup.
Problem place_backups(const RunSettings& s, RunFiles* f) {
  Backups& b = f->backups;
  if (s.backup) {
    for (auto& list : f->area_lists) {
      OutputFile& r = list->output;
      if (r.placed && r.place.exists) {
        b.keep(f->env, r.path, nullptr)->list_place = r.place;
      }
    }
  }
  for (auto& k : b.kept) {
    if (Problem p = place_output(f->env, &k->backup)) {
      return p;
    }
    if (!k->backup.placed) {
      return Problem::error_writing(k->backup.path,
                                    system_reason(k->backup.missing));
    }
  }
  if (s.undo && !b.kept[0]->backup.place.exists) {
    return Problem::no_backup_to_undo(s.config_path);
  }
  return check_shared_backups(
      b, [](const KeptFile& one, const KeptFile& other) {
        return one_file(one.backup.place, other.backup.place);
      });
}

// The files named, in the order of their roles, for the same-file check.
Problem check_names(const RunSettings& s, RunFiles* f,
                    const std::vector<platform::FileId>& list_ids,
                    const platform::FileId& index_id) {
  std::vector<Role> roles = {
      {&s.config_path, "-c", f->config.id(), true, nullptr}};
  for (size_t k = 0; k < s.list_paths.size(); ++k) {
    roles.push_back({&s.list_paths[k], "-d", list_ids[k], true, nullptr});
  }
  DerivedFiles& d = f->derived;
  roles.push_back(
      {&d.index.path, "index", index_id, d.index.place.exists, &d.index.place});
  for (auto& list : f->area_lists) {
    OutputFile& r = list->output;
    if (Problem p = place_output(f->env, &r)) {
      return p;
    }
    if (r.placed) {
      platform::FileId id;
      bool exists = platform::file_id(r.place, &id);
      roles.push_back(
          {&r.path, list->format.option.option, id, exists, &r.place});
    }
  }
  if (Problem p = place_backups(s, f)) {
    return p;
  }
  for (auto& k : f->backups.kept) {
    platform::FileId id;
    bool exists = platform::file_id(k->backup.place, &id);
    roles.push_back({&k->backup.path, s.undo ? "--undo" : "-b", id, exists,
                     &k->backup.place});
  }
  return same_files(roles);
}

// The files kept and their backups there now: a list kept is opened, each
// backup there is compared with its file, and the older ones are numbered.
Problem look_at_kept(const RunSettings& s, RunFiles* f) {
  Backups& b = f->backups;
  for (auto& k : b.kept) {
    if (k->file == &k->list_file) {
      if (Problem p = k->list_file.open(k->list_place, false)) {
        return Problem::error_reading(k->of, p.reason);
      }
    }
  }
  if (Problem p = look_at_backups(f->env, &b, s.undo)) {
    return p;
  }
  // An older backup's new name must not be that of a list still to be made,
  // or the list would be written over it.
  for (auto& k : b.kept) {
    for (size_t i = 0; i < f->area_lists.size() && k->will_rotate; ++i) {
      const AreaList& list = *f->area_lists[i];
      const OutputFile& r = list.output;
      platform::Place older = k->backup.place;
      older.name = k->older_name;
      older.exists = false;
      if (r.placed && !r.place.exists && one_file(older, r.place)) {
        return Problem::same_file(k->older_path, s.undo ? "--undo" : "-b",
                                  r.path, list.format.option.option);
      }
    }
  }
  return {};
}

// The backup an undo puts back, opened and read once before the prompt:
// it must be a regular file and each record an area record; the area lists
// take its records.
Problem read_undo_records(const RunSettings& s, RunFiles* f) {
  KeptFile& k = *f->backups.kept[0];
  if (Problem p = k.current_backup.open(k.backup.place, false)) {
    return Problem::error_reading(k.backup.path, p.reason);
  }
  take_backup_areas(f->area_lists, s);
  f->undo_batch.resize(f->batch.size());
  platform::Batches batches(k.current_backup, kRecordSize, f->undo_batch);
  Problem taken;
  if (Problem p = batches.each([&](uint8_t* r) {
        if (!std::memchr(r, 0, kDescription.width)) {
          taken = Problem::not_area_file(k.backup.path,
                                         long(f->undo_record_count + 1));
          return false;
        }
        ++f->undo_record_count;
        take_areas(f->area_lists, r);
        return true;
      })) {
    return Problem::error_reading(k.backup.path, p.reason);
  }
  return taken;
}

}  // namespace

RunFiles::RunFiles(platform::Env& e) : env(e), config(e), derived(e) {}

Problem open_run_files(const RunSettings& s, RunMode mode, ShowText show,
                       RunFiles* f) {
  RecordFindings findings;
  if (mode != RunMode::kListing) {
    f->area_lists = given_area_lists(f->env, s);
  }
  if (Problem p = open_config(s, mode, f, &findings)) {
    return p;
  }
  // A listing needs no index: one it may not look at goes untold.
  if (mode == RunMode::kListing) {
    if (!find_index(s, f)) {
      look_at_index(f);
    }
    return {};
  }
  // A tag no record carries is a value the run cannot use.
  if (!s.search_tag.empty() && !findings.tag_found) {
    return Problem::tag_not_in_config(s.search_tag, s.config_path);
  }
  std::vector<platform::FileId> list_ids(s.list_paths.size());
  platform::FileId index_id;
  f->list_marked.assign(s.list_paths.size(), -1);
  for (size_t k = 0; k < s.list_paths.size(); ++k) {
    if (Problem p = open_list(f->env, s.list_paths[k], uint16_t(k), &f->tags,
                              &f->list_marked[k], &list_ids[k])) {
      return p;
    }
  }
  if (!s.list_paths.empty() && !s.search_tag.empty() &&
      found_description_count(f->tags) == 0) {
    return Problem::tag_not_in_list(s.search_tag, s.list_names());
  }
  if (Problem p = open_index(s, f, &index_id)) {
    return p;
  }
  if (s.backup || s.undo) {
    f->backups.keep(f->env, s.config_path, &f->config);
  }
  if (Problem p = check_names(s, f, list_ids, index_id)) {
    return p;
  }
  // An undo's index and lists are those of the records it puts back.
  if (s.undo) {
    if (Problem p = read_undo_records(s, f)) {
      return p;
    }
  }
  if (Problem p = make_area_lists(f->env, s.undo, show, f->config_place,
                                  f->area_lists)) {
    return p;
  }
  if (Problem p = look_at_kept(s, f)) {
    return p;
  }
  if (Problem p = make_spaces(s, mode, f)) {
    return p;
  }
  if (mode == RunMode::kPreview) {
    look_at_index(f);
  }
  return {};
}
