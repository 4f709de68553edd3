#include "run.h"

#include <cstdio>
#include <vector>

#include "areas/update.h"
#include "cli/dialogue.h"
#include "cli/settings.h"
#include "desclist/desc_list.h"
#include "exit_status.h"
#include "export/index.h"
#include "platform/console.h"
#include "platform/files.h"

namespace {

// Everything a run opens, made ready before any record is read.
struct RunFiles {
  platform::ByteFile config;
  bool use_list = false;
  DescList list;
  platform::FileId list_id;
  DerivedFiles derived;
};

bool stop(const char* format, const std::string& a,
          const std::string& b = "") {
  std::fprintf(platform::out(), format, a.c_str(), b.c_str());
  return false;
}

// Makes sure, in this order, that every phase of the run can do its work:
// the configuration file opens and is ours alone, the list opens, the
// index exists and can be replaced, no file is named twice, and the Squish
// list can be replaced.  The first that fails prints its message and makes
// this return false; nothing has been changed then.
bool open_run_files(const RunSettings& s, RunFiles* f) {
  std::string found;
  std::string err;
  if (!platform::find_file(s.config_name, &found) ||
      !f->config.open_existing(found, &err)) {
    return stop("\nUnable to open %s LORA message areas configuration file.\n",
                s.config_path);
  }
  // One run at a time: a second one would lose the first one's changes.
  if (f->config.lock(true) == platform::LockResult::kBusy) {
    return stop("\n%s is in use by another run.\n", s.config_path);
  }

  f->use_list = !s.list_path.empty();
  if (f->use_list && !open_desc_list(s, &f->list, &f->list_id)) {
    return false;
  }

  DerivedFiles& d = f->derived;
  std::string index_name;
  if (!derive_index_path(s.config_path, &d.index_path) ||
      !derive_index_path(s.config_name, &index_name)) {
    return stop("\nUnable to open %s. Please notify author.\n", s.config_path);
  }
  platform::ByteFile index;
  if (!platform::find_file(index_name, &found) ||
      !index.open_existing(found, &err) || !d.index.create(found, &err)) {
    return stop("\nUnable to open %s index file.\n", d.index_path);
  }

  // Four different files, or a run would write one over another.
  struct Named {
    const std::string* name;
    platform::FileId id;
  };
  std::vector<Named> files = {{&s.config_path, f->config.id()}};
  if (f->use_list) {
    files.push_back({&s.list_path, f->list_id});
  }
  files.push_back({&d.index_path, index.id()});
  std::string squish_found;
  d.write_squish = !s.squish_path.empty();
  bool squish_found_ok =
      d.write_squish && platform::find_new_file(s.squish_name, &squish_found);
  platform::FileId squish_id;
  if (squish_found_ok && platform::file_id(squish_found, &squish_id)) {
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

  if (d.write_squish && (!squish_found_ok || !d.squish.create(squish_found, &err))) {
    return stop("\nUnable to write %s Squish area list.\n", s.squish_path);
  }
  return true;
}

int run_phases(int argc, const char* const* argv) {
  if (argc <= 1) {
    show_usage();
    return kExitStopped;
  }

  RunSettings settings;
  parse_arguments(argc, argv, &settings);
  if (!check_settings(settings)) {
    return kExitStopped;
  }
  show_summary(settings);
  if (!confirm_run()) {
    return kExitStopped;
  }

  RunFiles files;
  if (!open_run_files(settings, &files)) {
    return kExitStopped;  // the temporary files go with `files`
  }

  bool clean = run_update_phase(settings, files.config,
                                files.use_list ? &files.list : nullptr);
  // The records reach the disk before an index that describes them; when
  // they may not have, the index and the list stay as they were.
  std::string err;
  if (files.config.sync(&err)) {
    clean =
        rebuild_derived_files(settings, files.config, &files.derived) && clean;
  } else {
    std::fprintf(platform::out(), "\nError writing %s: %s\n",
                 settings.config_path.c_str(), err.c_str());
    if (files.derived.write_squish) {
      std::fprintf(platform::out(), "\nSquish area list %s left as it was.\n",
                   settings.squish_path.c_str());
    }
    clean = false;
  }

  if (!files.config.close(&err)) {
    std::fprintf(platform::out(), "\nError writing %s: %s\n",
                 settings.config_path.c_str(), err.c_str());
    clean = false;
  }
  return clean ? kExitSuccess : kExitProblem;
}

}  // namespace

int run_korvane(int argc, const char* const* argv) {
  int status = run_phases(argc, argv);
  // A report that did not reach its reader is no clean run.
  std::FILE* out = platform::out();
  if (std::fflush(out) != 0 || std::ferror(out)) {
    status = kExitProblem;
  }
  return status;
}
