#include "run_files.h"

#include <cstdio>
#include <vector>

#include "export/index_entry.h"
#include "platform/console.h"
#include "platform/dos_names.h"
#include "platform/text_file.h"
#include "run_parts.h"

namespace {

bool open_list(platform::Env& env, const RunSettings& s, RunFiles* f,
               platform::FileId* id) {
  std::string found;
  std::string err;
  platform::TextFile file(env);
  if (!platform::find_file(s.list_name, &found) || !file.open(found, &err)) {
    return stop("\nUnable to open %s descriptions file.\n", s.list_path);
  }
  *id = file.id();
  if (!file.read_all(&f->list.text, &err)) {
    return stop(kErrorReading, s.list_path, err);
  }
  build_desc_list(&f->list);
  return true;
}

// A run makes the temporary file it will write; a preview only makes sure
// that it could.
bool ready_to_replace(RunMode mode, const std::string& target,
                      platform::ReplacementFile* file) {
  std::string err;
  return mode == RunMode::kRun ? file->create(target, &err)
                               : platform::can_replace(target, &err);
}

}  // namespace

bool open_run_files(platform::Env& env, const RunSettings& s, RunMode mode,
                    RunFiles* f) {
  bool writes = mode == RunMode::kRun;
  std::string found;
  std::string err;
  // A preview opens it read-only, but refuses what a run could not write.
  if (!platform::find_file(s.config_name, &found) ||
      !(writes ? f->config.open_existing(found, &err)
               : f->config.open_read_only(found, &err)) ||
      (mode == RunMode::kPreview && !platform::may_write(found))) {
    return stop("\nUnable to open %s LORA message areas configuration file.\n",
                s.config_path);
  }
  // One run at a time: a second one would lose the first one's changes.
  // A look that changes nothing shares the file with other looks.
  if (f->config.lock(writes) == platform::LockResult::kBusy) {
    return stop("\n%s is in use by another run.\n", s.config_path);
  }
  if (mode == RunMode::kListing) {
    return true;
  }

  platform::FileId list_id;
  f->use_list = !s.list_path.empty();
  if (f->use_list && !open_list(env, s, f, &list_id)) {
    return false;
  }

  std::string index_name;
  if (!derive_index_path(s.config_path, &f->index_path) ||
      !derive_index_path(s.config_name, &index_name)) {
    return stop("\nUnable to open %s. Please notify author.\n", s.config_path);
  }
  // The index is replaced, not written: it has to be there and be a regular
  // file, and its folder has to take the new one.
  platform::ByteFile index(env);
  if (!platform::find_file(index_name, &found) ||
      !index.open_read_only(found, &err) ||
      !ready_to_replace(mode, found, &f->index)) {
    return stop("\nUnable to open %s index file.\n", f->index_path);
  }

  // Four different files, or a run would write one over another.
  struct Named {
    const std::string* name;
    platform::FileId id;
  };
  std::vector<Named> files = {{&s.config_path, f->config.id()}};
  if (f->use_list) {
    files.push_back({&s.list_path, list_id});
  }
  files.push_back({&f->index_path, index.id()});
  f->write_squish = !s.squish_path.empty();
  std::string squish_found;
  bool squish_folder =
      f->write_squish && platform::find_new_file(s.squish_name, &squish_found);
  platform::FileId squish_id;
  if (squish_folder && platform::file_id(squish_found, &squish_id)) {
    files.push_back({&s.squish_path, squish_id});
  }
  for (size_t i = 0; i < files.size(); ++i) {
    for (size_t j = i + 1; j < files.size(); ++j) {
      if (files[i].id == files[j].id) {
        return stop("\n%s and %s are the same file.\n", *files[i].name,
                    *files[j].name);
      }
    }
  }

  if (f->write_squish &&
      (!squish_folder || !ready_to_replace(mode, squish_found, &f->squish))) {
    return stop("\nUnable to write %s Squish area list.\n", s.squish_path);
  }
  return true;
}
