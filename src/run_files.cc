#include "run_files.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <new>
#include <vector>

#include "areas/passes.h"
#include "export/area_list.h"
#include "export/derived_names.h"
#include "export/index_entry.h"
#include "platform/dos_names.h"
#include "platform/batches.h"
#include "record/coding.h"

namespace {

// The system's reason for an errno value.
std::string reason(int err) { return strerror(err); }

// Takes in one record before the prompt: it must be an area record, its
// tag is wanted from the list, and the area lists' lines it will get take
// room.
Problem take_record(const RunSettings& s, const uint8_t* r, bool wants_tags,
                    RunFiles* f) {
  // A record whose description has no NUL is no area record: a text file
  // given as -c would otherwise be written into.
  if (!std::memchr(r, 0, kDescription.width)) {
    return problem_with_number(Msg::kNotAreaFile, s.config_path,
                       long(f->record_count + 1));
  }
  std::string err;
  if (wants_tags) {
    if (!add_wanted_tag(&f->tags, decode_text(r, kTag), &err)) {
      return problem(Msg::kErrorReading, s.config_path, err);
    }
  }
  f->tag_found = f->tag_found || (!s.search_tag.empty() &&
                                  tagged(r, s.search_tag_text));
  std::string lines;
  for (size_t i = 0; i < kAreaListCount; ++i) {
    if (!s.area_list_paths[i].empty()) {
      kAreaListFormats[i].append_lines(r, &lines);
      f->area_list_room[i] += lines.size();
      lines.clear();
    }
  }
  return {};
}

// Reads every whole record once before the prompt.
Problem read_records(const RunSettings& s, RunFiles* f) {
  std::string err;
  try {
    // Only the tags the list is asked for.
    bool wants_tags = !s.list_path.empty() && s.search_tag.empty();
    size_t records = size_t(f->config.size() / kRecordSize);
    reset_wanted_tags(&f->tags, wants_tags ? std::min(records, kMostAreas) : 1);
    if (!s.list_path.empty() && !s.search_tag.empty() &&
        !add_wanted_tag(&f->tags, s.search_tag_text, &err)) {
      return problem(Msg::kErrorReading, s.config_path, err);
    }
    f->batch.resize(kRecordSize * kRecordsPerBatch);
    platform::Batches batches(f->config, kRecordSize, f->batch);
    Problem p;
    if (!batches.each(
            [&](uint8_t* r) {
              p = take_record(s, r, wants_tags, f);
              ++f->record_count;
              return !p;
            },
            &err)) {
      return problem(Msg::kErrorReading, s.config_path, err);
    }
    return p;
  } catch (const std::bad_alloc&) {
    return problem(Msg::kConfigNotOpened, s.config_path, reason(ENOMEM));
  }
}

Problem open_config(const RunSettings& s, RunMode mode, RunFiles* f) {
  std::string found;
  std::string err = reason(ENOENT);
  bool writes = mode == RunMode::kRun;
  if (!platform::find_file(f->env, s.config_path, &found) ||
      !f->config.open(found, writes, &err)) {
    return problem(Msg::kConfigNotOpened, s.config_path, err);
  }
  // A preview opens it read-only, but refuses what a run could not write.
  if (mode == RunMode::kLook && f->env.access(found.c_str(), W_OK) != 0) {
    return problem(Msg::kConfigNotOpened, s.config_path, reason(errno));
  }
  // One run at a time: a second one would lose the first one's changes.
  // A look that changes nothing shares the file with other looks.
  if (f->config.lock(writes) == platform::LockResult::kBusy) {
    return problem(Msg::kInUse, s.config_path);
  }
  return read_records(s, f);
}

Problem open_index(const RunSettings& s, RunFiles* f, platform::FileId* id) {
  if (!derive_index_path(s.config_path, &f->index.path)) {
    return problem(Msg::kNoDot, s.config_path);
  }
  // The index is replaced, not written: it has to be there and be a regular
  // file.
  std::string err = reason(ENOENT);
  platform::ByteFile index(f->env);
  if (!platform::find_file(f->env, f->index.path, &f->index.found) ||
      !index.open(f->index.found, false, &err)) {
    return problem(Msg::kIndexNotOpened, f->index.path, err);
  }
  f->index.wanted = true;
  *id = index.id();
  return {};
}

// Where a file to be replaced is to go; false, and nowhere, when its
// folder is missing.
bool place(platform::Env& env, Replaced* r) {
  return platform::find_new_file(env, r->path, &r->found);
}

struct Role {
  const std::string* name;
  const char* role;
  platform::FileId id;
  bool exists;
  const std::string* found;
};

// No file named twice, or a run would write one over another.
Problem same_files(const std::vector<Role>& roles) {
  for (size_t i = 0; i < roles.size(); ++i) {
    for (size_t j = i + 1; j < roles.size(); ++j) {
      bool same = roles[i].exists && roles[j].exists
                      ? roles[i].id == roles[j].id
                      : !roles[i].exists && !roles[j].exists &&
                            *roles[i].found == *roles[j].found;
      if (same) {
        return problem(Msg::kSameFile, *roles[i].name, roles[i].role,
                       *roles[j].name, roles[j].role);
      }
    }
  }
  return {};
}

Problem make_rooms(const RunSettings& s, RunMode mode, RunFiles* f) {
  uint64_t index_room = f->record_count * kIndexEntrySize;
  try {
    f->index_bytes.reserve(index_room);
    for (size_t i = 0; i < kAreaListCount; ++i) {
      f->area_list_bytes[i].reserve(f->area_list_room[i]);
    }
  } catch (const std::bad_alloc&) {
    return problem(Msg::kIndexNotOpened, f->index.path, reason(ENOMEM));
  }
  // The configuration file's own rewrite must not cross ulimit -f either.
  if (f->config.size() > platform::file_size_limit()) {
    return problem(Msg::kErrorWriting, s.config_path, reason(EFBIG));
  }
  RoomTaken needs;
  platform::ReplaceStep step;
  std::string folder, err;
  if (!make_room(mode, f->env, &f->index, index_room, nullptr, &needs, &step,
                 &folder, &err)) {
    return step == platform::ReplaceStep::kSpace
               ? problem(Msg::kErrorWriting, f->index.path, err)
               : problem(Msg::kIndexFolder, f->index.path, folder, err);
  }
  for (size_t i = 0; i < kAreaListCount; ++i) {
    Replaced& r = *f->area_lists[i];
    if (r.wanted && !make_room(mode, f->env, &r, f->area_list_room[i],
                               nullptr, &needs, &step, &folder, &err)) {
      return step == platform::ReplaceStep::kSpace
                 ? problem(Msg::kErrorWriting, r.path, err)
                 : problem(Msg::kAreaListNotWritten, r.path,
                           kAreaListKinds[i].noun, err);
    }
  }
  if (f->backup.wanted &&
      !make_room(mode, f->env, &f->backup, f->config.size(),
                 &f->config.status(), &needs, &step, &folder, &err)) {
    return problem(Msg::kErrorWriting, f->backup.path, err);
  }
  return {};
}

// The files named, in the order of their roles, for the same-file check.
Problem check_names(const RunSettings& s, RunFiles* f,
                    const platform::FileId& list_id,
                    const platform::FileId& index_id) {
  std::vector<Role> roles = {
      {&s.config_path, "-c", f->config.id(), true, nullptr}};
  if (!s.list_path.empty()) {
    roles.push_back({&s.list_path, "-d", list_id, true, nullptr});
  }
  roles.push_back({&f->index.path, "index", index_id, true, nullptr});
  for (size_t i = 0; i < kAreaListCount; ++i) {
    Replaced& r = *f->area_lists[i];
    if (r.wanted && place(f->env, &r)) {
      platform::FileId id;
      bool exists = platform::file_id(f->env, r.found, &id);
      roles.push_back({&r.path, "-s", id, exists, &r.found});
    }
  }
  if (f->backup.wanted) {
    platform::FileId id;
    place(f->env, &f->backup);
    bool exists = platform::file_id(f->env, f->backup.found, &id);
    roles.push_back({&f->backup.path, "-b", id, exists, &f->backup.found});
  }
  return same_files(roles);
}

}  // namespace

RunFiles::RunFiles(platform::Env& e)
    : env(e), config(e), index(e), backup(e) {
  for (auto& list : area_lists) {
    list = std::make_unique<Replaced>(e);
  }
}

Problem open_run_files(const RunSettings& s, RunMode mode, RunFiles* f) {
  if (Problem p = open_config(s, mode, f); p || mode == RunMode::kListing) {
    return p;
  }
  // A tag no record carries is a value the run cannot use.
  if (!s.search_tag.empty() && !f->tag_found) {
    return problem(Msg::kTagNotInConfig, s.search_tag, s.config_path);
  }
  platform::FileId list_id, index_id;
  if (!s.list_path.empty()) {
    if (Problem p = open_list(f->env, s, &f->tags, &f->list_marked, &list_id)) {
      return p;
    }
    if (!s.search_tag.empty() && found_description_count(f->tags) == 0) {
      return problem(Msg::kTagNotInList, s.search_tag, s.list_path);
    }
  }
  if (Problem p = open_index(s, f, &index_id)) {
    return p;
  }
  f->backup.wanted = s.backup;
  f->backup.path = derive_backup_path(s.config_path);
  for (size_t i = 0; i < kAreaListCount; ++i) {
    f->area_lists[i]->wanted = !s.area_list_paths[i].empty();
    f->area_lists[i]->path = s.area_list_paths[i];
  }
  if (Problem p = check_names(s, f, list_id, index_id)) {
    return p;
  }
  for (size_t i = 0; i < kAreaListCount; ++i) {
    Replaced& r = *f->area_lists[i];
    platform::FileId id;
    if (!r.wanted) {
      continue;
    }
    if (r.found.empty()) {
      return problem(Msg::kAreaListNotWritten, r.path, kAreaListKinds[i].noun,
                     reason(ENOENT));
    }
    if (platform::file_id(f->env, r.found, &id)) {
      if (Problem p = check_area_list(f->env, i, r)) {
        return p;
      }
    }
  }
  return make_rooms(s, mode, f);
}

