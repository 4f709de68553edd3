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
  // What the area lists take from each record, when one is asked for.
  std::vector<SquishArea> areas;
};

// Takes in one record before the prompt: it must be an area record, its
// tag is wanted from the list, and the area lists' lines it will get take
// room.  False, with the problem in *problem, when the run cannot use it:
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
  for (const std::string& path : s.area_list_paths) {
    if (!path.empty()) {
      findings->areas.push_back(squish_area(r));
      break;
    }
  }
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

// A file of more whole records than a board has areas is no board: told
// from its size alone, before a record is read, so that a file far larger
// is neither walked nor written back.
Problem board_sized(const std::string& name, const platform::ByteFile& file) {
  uint64_t records = file.size() / kRecordSize;
  if (records > kMostAreas) {
    return Problem::too_many_records(name, records);
  }
  return {};
}

Problem open_config(const RunSettings& s, RunMode mode, RunFiles* f,
                    RecordFindings* findings) {
  platform::Place place;
  if (Problem p = find_place(f->env, s.config_path, &place,
                             Problem::config_not_opened)) {
    return p;
  }
  f->config_place = place;
  bool writes = mode == RunMode::kRun;
  if (Problem p = f->config.open(place, writes)) {
    // Where opening locks (Windows), another run holds it open so.
    if (p.msg == Msg::kInUseByProgram) {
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
  if (Problem p = find_place(f->env, index.path, &index.place,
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
Problem place(platform::Env& env, OutputFile* r) {
  platform::WayRefusal why;
  r->placed = platform::find_place(env, r->path, &r->place, &why);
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

// The room asked of each file system so far, by its id, as the files
// replaced take it.
using RoomClaims = std::map<uint64_t, uint64_t>;

// Adds `room` bytes to what the run asks of the file system `folder` is on
// (`claims` sums them by file system), and tells whether it has them.
// Where the file system cannot be asked, the writes will tell.
bool claim_room(platform::Env& env, platform::Folder folder, uint64_t room,
                RoomClaims* claims) {
  platform::Room fs;
  if (env.free_room(folder, &fs) != 0) {
    return true;
  }
  uint64_t& same_fs = (*claims)[fs.file_system];
  same_fs += room;
  return same_fs <= fs.available;
}

// Makes the temporary file of `r` and gives it `room` bytes, with the mode
// and owner of `like` when given; a preview only makes sure that it could,
// and that the room is there (`claims` sums the rooms asked of each file
// system).  A failure holds the system's reason, and *step says which step
// failed.
Problem make_room(RunMode mode, platform::Env& env, OutputFile* r,
                  uint64_t room, const platform::FileStatus* like,
                  RoomClaims* claims, platform::ReplaceStep* step,
                  platform::Takes takes = platform::Takes::kModeOwnerAndGroup) {
  if (mode == RunMode::kRun) {
    return r->file.create(r->place, room, like, step, takes);
  }
  if (Problem p = platform::can_replace(env, r->place, like, step, takes)) {
    return p;
  }
  *step = platform::ReplaceStep::kSpace;
  if (!claim_room(env, r->place.at(), room, claims)) {
    return Problem::failure(system_reason(ENOSPC));
  }
  if (room > env.file_size_limit()) {
    return Problem::failure(system_reason(EFBIG));
  }
  return {};
}

// The room for a file not yet written could not be had, for the system's
// `reason`: no space, or more than the file-size limit allows.  Nothing is
// written yet, and the message says so.
Problem room_problem(const std::string& path, const std::string& reason) {
  if (reason == system_reason(EFBIG)) {
    return Problem::would_be_too_large(path, reason);
  }
  if (platform::means_no_room(reason)) {
    return Problem::no_room(path, reason);
  }
  return Problem::room_failed(path, reason);
}

// The room the configuration file takes beyond its size now: an undo
// that puts back a longer backup stretches it, and that cannot be
// reserved without changing the file before the prompt, so the file
// system is asked, once the other files have taken theirs.
Problem room_to_grow(const RunSettings& s, RunFiles* f, uint64_t size,
                     RoomClaims* claims) {
  if (size <= f->config.size()) {
    return {};
  }
  if (!claim_room(f->env, f->config_place.at(), size - f->config.size(),
                  claims)) {
    return Problem::no_room(s.config_path, system_reason(ENOSPC));
  }
  return {};
}

// A file to be replaced could not be made ready (`failed`, with the
// system's reason) at `step`: one another program holds open is in use;
// for want of room, room_problem() says which; an owner not kept says so;
// else `other` says it as the file's role does.
Problem replace_problem(const std::string& path, platform::ReplaceStep step,
                        const Problem& failed, Problem other) {
  if (step == platform::ReplaceStep::kInUse) {
    return Problem::in_use_by_program(path, failed.reason);
  }
  if (step == platform::ReplaceStep::kSpace) {
    return room_problem(path, failed.reason);
  }
  if (failed.msg == Msg::kOwnerNotKept) {
    return Problem::owner_not_kept(path, failed.user, failed.reason);
  }
  return other;
}

// The room of the files replaced: the index's for the records it will
// describe (for an undo, the backup's), the area lists', the backups'.
Problem make_rooms(const RunSettings& s, RunMode mode, RunFiles* f) {
  DerivedFiles& d = f->derived;
  // An undo stopped part way writes the index of the records as they stand.
  size_t records = s.undo ? std::max(f->undo_record_count, f->record_count)
                          : f->record_count;
  uint64_t index_room = records * kIndexEntrySize;
  // The memory the index takes is had here, before the prompt: a run that
  // cannot have it stops with nothing changed.
  d.index_bytes.reserve(index_room);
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
  RoomClaims claims;
  platform::ReplaceStep step;
  // A new index takes the configuration file's mode, owner and group.
  const platform::FileStatus* index_like =
      d.index.place.exists ? nullptr : &f->config.status();
  if (Problem p = make_room(mode, f->env, &d.index, index_room, index_like,
                            &claims, &step)) {
    return replace_problem(
        d.index.path, step, p,
        Problem::index_folder(d.index.path, d.index.place.folder_path,
                              p.reason));
  }
  // A new area list takes its mode alone: its tags and paths are the
  // board's, and the file stays the run's, for the tosser that reads it may
  // be root's.
  for (size_t i = 0; i < kAreaListCount; ++i) {
    OutputFile& r = *d.area_lists[i];
    if (!r.wanted) {
      continue;
    }
    const platform::FileStatus* list_like =
        r.place.exists ? nullptr : &f->config.status();
    if (Problem p = make_room(
            mode, f->env, &r, d.area_list_room[i], list_like, &claims, &step,
            r.place.exists ? platform::Takes::kModeOwnerAndGroup
                           : platform::Takes::kModeOnly)) {
      return replace_problem(r.path, step, p,
                             Problem::area_list_not_written(
                                 r.path, kAreaListKinds[i].noun, p.reason));
    }
  }
  // Each new backup takes its file's room, with its file's mode and owner.
  for (auto& k : f->backups.kept) {
    if (k->already) {
      continue;
    }
    if (Problem p = make_room(mode, f->env, &k->backup, k->file->size(),
                              &k->file->status(), &claims, &step)) {
      return replace_problem(k->backup.path, step, p,
                             Problem::error_writing(k->backup.path, p.reason));
    }
  }
  return room_to_grow(s, f, size, &claims);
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
  DerivedFiles& d = f->derived;
  Backups& b = f->backups;
  if (s.backup) {
    for (size_t i = 0; i < kAreaListCount; ++i) {
      OutputFile& r = *d.area_lists[i];
      if (r.wanted && r.placed && r.place.exists) {
        b.keep(f->env, r.path, nullptr)->own_place = r.place;
      }
    }
  }
  for (auto& k : b.kept) {
    if (Problem p = place(f->env, &k->backup)) {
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
  for (size_t i = 0; i < kAreaListCount; ++i) {
    OutputFile& r = *d.area_lists[i];
    if (!r.wanted) {
      continue;
    }
    if (Problem p = place(f->env, &r)) {
      return p;
    }
    if (r.placed) {
      platform::FileId id;
      bool exists = platform::file_id(r.place, &id);
      roles.push_back({&r.path, "-s", id, exists, &r.place});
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

// An existing area list of kind `i` holds only the lines of such a list
// and comments: -s pointed at the tosser's own configuration must not
// touch it.  Its bytes go to *old, whole: the update keeps what follows a
// Ctrl-Z too.
Problem read_area_list(platform::Env& env, size_t i, const OutputFile& r,
                       std::string* old) {
  platform::ByteFile file(env);
  if (Problem p = file.open(r.place, false)) {
    return Problem::area_list_not_written(r.path, kAreaListKinds[i].noun,
                                          p.reason);
  }
  constexpr size_t kPiece = 1 << 16;
  std::vector<char> buf(kPiece);
  uint64_t at = 0;
  for (;;) {
    size_t got;
    if (Problem p = file.read_some(at, buf.data(), kPiece, &got)) {
      return Problem::error_reading(r.path, p.reason);
    }
    if (got == 0) {
      break;
    }
    old->append(buf.data(), got);
    at += got;
  }
  long number = 1;
  std::string_view rest(*old);
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    if (!kAreaListFormats[i].is_list_line(line)) {
      return Problem::not_area_list(r.path, number);
    }
    ++number;
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  }
  return {};
}

// The files kept and their backups there now: a list kept is opened, each
// backup there is compared with its file, and the older ones are numbered.
Problem look_at_kept(const RunSettings& s, RunFiles* f) {
  Backups& b = f->backups;
  for (auto& k : b.kept) {
    if (k->file == &k->own) {
      if (Problem p = k->own.open(k->own_place, false)) {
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
    for (size_t i = 0; i < kAreaListCount && k->sets_aside; ++i) {
      const OutputFile& r = *f->derived.area_lists[i];
      platform::Place older = k->backup.place;
      older.name = k->older_name;
      older.exists = false;
      if (r.wanted && r.placed && !r.place.exists && one_file(older, r.place)) {
        return Problem::same_file(k->older_path, s.undo ? "--undo" : "-b",
                                  r.path, "-s");
      }
    }
  }
  return {};
}

// The backup an undo puts back, opened and read once before the prompt:
// it must be a regular file and each record an area record; what the area
// lists take from its records goes to *findings.
Problem read_undo_records(const RunSettings& s, RunFiles* f,
                          RecordFindings* findings) {
  KeptFile& k = *f->backups.kept[0];
  if (Problem p = k.existing.open(k.backup.place, false)) {
    return Problem::error_reading(k.backup.path, p.reason);
  }
  if (Problem p = board_sized(k.backup.path, k.existing)) {
    return p;
  }
  bool lists = false;
  for (const std::string& path : s.area_list_paths) {
    lists = lists || !path.empty();
  }
  f->undo_batch.resize(f->batch.size());
  platform::Batches batches(k.existing, kRecordSize, f->undo_batch);
  Problem taken;
  if (Problem p = batches.each([&](uint8_t* r) {
        if (!std::memchr(r, 0, kDescription.width)) {
          taken = Problem::not_area_file(k.backup.path,
                                         long(f->undo_record_count + 1));
          return false;
        }
        ++f->undo_record_count;
        if (lists) {
          findings->areas.push_back(squish_area(r));
        }
        return true;
      })) {
    return Problem::error_reading(k.backup.path, p.reason);
  }
  return taken;
}

}  // namespace

RunFiles::RunFiles(platform::Env& e) : env(e), config(e), derived(e) {}

Problem open_run_files(const RunSettings& s, RunMode mode, RunFiles* f) {
  RecordFindings findings;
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
    f->tags.list = uint16_t(k);
    if (Problem p = open_list(f->env, s.list_paths[k], &f->tags,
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
  DerivedFiles& d = f->derived;
  if (s.backup || s.undo) {
    f->backups.keep(f->env, s.config_path, &f->config);
  }
  for (size_t i = 0; i < kAreaListCount; ++i) {
    d.area_lists[i]->wanted = !s.area_list_paths[i].empty();
    d.area_lists[i]->path = s.area_list_paths[i];
  }
  if (Problem p = check_names(s, f, list_ids, index_id)) {
    return p;
  }
  // An undo's index and lists are those of the records it puts back.
  std::vector<SquishArea> areas_now;
  if (s.undo) {
    areas_now = std::move(findings.areas);
    findings.areas.clear();
    if (Problem p = read_undo_records(s, f, &findings)) {
      return p;
    }
  }
  for (size_t i = 0; i < kAreaListCount; ++i) {
    OutputFile& r = *d.area_lists[i];
    platform::FileId id;
    if (!r.wanted) {
      continue;
    }
    if (!r.placed) {
      return Problem::area_list_not_written(r.path, kAreaListKinds[i].noun,
                                            system_reason(r.missing));
    }
    std::optional<std::string> old;
    if (platform::file_id(r.place, &id)) {
      old.emplace();
      if (Problem p = read_area_list(f->env, i, r, &*old)) {
        return p;
      }
    }
    d.area_list_existed[i] = old.has_value();
    if (s.undo) {
      d.area_lists_old[i] = old;
    }
    std::optional<std::string_view> old_bytes =
        old ? std::optional<std::string_view>(*old) : std::nullopt;
    d.area_lists_made[i] = update_squish_list(old_bytes, findings.areas);
    d.area_list_room[i] = d.area_lists_made[i].bytes.size();
    if (s.undo) {
      d.area_list_room[i] = std::max<uint64_t>(
          d.area_list_room[i],
          update_squish_list(old_bytes, areas_now).bytes.size());
    }
  }
  f->shared_tags = squish_shared_tags(findings.areas);
  if (Problem p = look_at_kept(s, f)) {
    return p;
  }
  if (Problem p = make_rooms(s, mode, f)) {
    return p;
  }
  if (mode == RunMode::kPreview) {
    look_at_index(f);
  }
  return {};
}
