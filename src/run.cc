#include "run.h"

#include <cstdio>
#include <vector>

#include "areas/passes.h"
#include "base/exit_status.h"
#include "base/text.h"
#include "cli/check.h"
#include "cli/confirm.h"
#include "cli/parse.h"
#include "cli/summary.h"
#include "cli/usage.h"
#include "desclist/desc_table.h"
#include "export/index_entry.h"
#include "export/squish_lines.h"
#include "platform/byte_file.h"
#include "platform/console.h"
#include "platform/dos_names.h"
#include "platform/replacement_file.h"
#include "platform/text_file.h"
#include "record/record_io.h"

namespace {

// Everything a run opens, made ready before any record is read.
struct RunFiles {
  explicit RunFiles(platform::Env& env)
      : config(env), index(env), squish(env) {}

  platform::ByteFile config;
  bool use_list = false;
  DescList list;
  platform::FileId list_id;
  std::string index_path;  // as shown: upper-cased
  platform::ReplacementFile index;
  bool write_squish = false;
  platform::ReplacementFile squish;
};

void say(const char* format, const std::string& a = "",
         const std::string& b = "") {
  std::fprintf(platform::out(), format, a.c_str(), b.c_str());
}

bool stop(const char* format, const std::string& a, const std::string& b = "") {
  say(format, a, b);
  return false;
}

bool open_list(platform::Env& env, const RunSettings& s, RunFiles* f) {
  std::string found;
  std::string err;
  platform::TextFile file(env);
  if (!platform::find_file(s.list_name, &found) || !file.open(found, &err)) {
    return stop("\nUnable to open %s descriptions file.\n", s.list_path);
  }
  f->list_id = file.id();
  if (!file.read_all(&f->list.text, &err)) {
    return stop("\nError reading %s: %s\n", s.list_path, err);
  }
  build_desc_list(&f->list);
  return true;
}

// Makes sure, in this order, that every phase of the run can do its work:
// the configuration file opens and is ours alone, the list opens, the
// index exists and can be replaced, no file is named twice, and the Squish
// list can be replaced.  The first that fails prints its message and makes
// this return false; nothing has been changed then.
bool open_run_files(platform::Env& env, const RunSettings& s, RunFiles* f) {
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
  if (f->use_list && !open_list(env, s, f)) {
    return false;
  }

  std::string index_name;
  if (!derive_index_path(s.config_path, &f->index_path) ||
      !derive_index_path(s.config_name, &index_name)) {
    return stop("\nUnable to open %s. Please notify author.\n", s.config_path);
  }
  platform::ByteFile index(env);
  if (!platform::find_file(index_name, &found) ||
      !index.open_existing(found, &err) || !f->index.create(found, &err)) {
    return stop("\nUnable to open %s index file.\n", f->index_path);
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
      (!squish_folder || !f->squish.create(squish_found, &err))) {
    return stop("\nUnable to write %s Squish area list.\n", s.squish_path);
  }
  return true;
}

// The progress lines of the all-areas pass: each tag on a line of its own
// that the next one overwrites, and a found description after an arrow,
// which keeps the line.
class ConsoleProgress : public PassProgress {
 public:
  void start() override { std::fputs("\n", platform::out()); }
  void area(std::string_view tag) override {
    std::fprintf(platform::out(), "\r%-33s", shown(tag.substr(0, 33)).c_str());
    platform::flush_progress();
  }
  void found(std::string_view description) override {
    std::fprintf(platform::out(), " <- %-40s\n",
                 shown(description.substr(0, 40)).c_str());
    platform::flush_progress();
  }
};

// Reports how the update phase ended; true when it ended cleanly.
bool report_pass(const RunSettings& s, const PassResult& result) {
  switch (result.end) {
    case PassEnd::kDone:
      return true;
    case PassEnd::kTagNotInConfig:
      say("\nUnable to locate tag %s in config file %s\n", s.search_tag,
          s.config_path);
      break;
    case PassEnd::kTagNotInList:
      say("\nUnable to locate tag %s in descriptions file %s\n", s.search_tag,
          s.list_path);
      break;
    case PassEnd::kReadError:
      say("\nError reading %s: %s\n", s.config_path, result.err);
      break;
    case PassEnd::kWriteError:
      say("\nError writing %s: %s\n", s.config_path, result.err);
      break;
  }
  return false;
}

// Reads every whole record as it now stands, for its index entry and its
// Squish lines.  Returns false when it reported a problem.
bool collect_derived(const RunSettings& s, RunFiles* f, std::string* index) {
  RecordReader reader(f->config);
  AreaRecord record;
  uint64_t offset;
  std::string err;
  for (;;) {
    platform::ReadResult r = reader.next(&record, &offset, &err);
    if (r == platform::ReadResult::kError) {
      return stop("\nError reading %s: %s\n", s.config_path, err);
    }
    if (r == platform::ReadResult::kShort) {
      return true;
    }
    append_index_entry(record, index);
    if (f->write_squish) {
      for (const std::string& line : squish_lines(record)) {
        if (!f->squish.write_line(line, &err)) {
          return stop("\nError writing %s: %s\n", s.squish_path, err);
        }
      }
    }
  }
}

void leave_squish_as_it_was(const RunSettings& s, RunFiles* f) {
  if (f->write_squish && !f->squish.replaced()) {
    f->squish.abandon();
    say("\nSquish area list %s left as it was.\n", s.squish_path);
  }
}

// Replaces the index, and the Squish list when one is asked for, with ones
// built from the records as they now stand.  Returns false when it reported
// a problem; a file not replaced is left exactly as it was.
bool rebuild_derived_files(const RunSettings& s, RunFiles* f) {
  std::fprintf(platform::out(), "\r%-79s\nWriting Index. . .", "");
  if (f->write_squish) {
    say(" (& writing %s). . .", s.squish_path);
  }
  std::fflush(platform::out());

  std::string index;
  std::string err;
  if (!collect_derived(s, f, &index)) {
    leave_squish_as_it_was(s, f);
    return false;
  }
  if (!f->index.write(index, &err) || !f->index.commit(&err)) {
    say("\nError writing %s: %s\n", f->index_path, err);
    leave_squish_as_it_was(s, f);
    return false;
  }
  if (f->write_squish && !f->squish.commit(&err)) {
    say("\nError writing %s: %s\n", s.squish_path, err);
    leave_squish_as_it_was(s, f);
    return false;
  }
  std::fputs(" Done.\n", platform::out());
  return true;
}

int run_phases(int argc, const char* const* argv, platform::Env& env) {
  if (argc <= 1) {
    show_usage();
    return kExitStopped;
  }

  RunSettings settings;
  for (const std::string& arg : parse_arguments(argc, argv, &settings)) {
    say("\n?? %s not recognized\n", arg);
  }
  if (const char* refusal = check_settings(settings)) {
    say("%s", refusal);
    return kExitStopped;
  }
  show_summary(settings);
  if (!confirm_run()) {
    return kExitStopped;
  }

  RunFiles files(env);
  if (!open_run_files(env, settings, &files)) {
    return kExitStopped;  // the temporary files go with `files`
  }

  DescriptionLookup lookup;
  if (files.use_list) {
    lookup = [&files](std::string_view tag, std::string_view* description) {
      return find_description(files.list, tag, description);
    };
  }
  ConsoleProgress progress;
  bool clean = report_pass(
      settings, run_update_phase(settings, files.config, lookup, progress));

  // The records reach the disk before an index that describes them; when
  // they may not have, the index and the list stay as they were.
  std::string err;
  if (files.config.sync(&err)) {
    clean = rebuild_derived_files(settings, &files) && clean;
  } else {
    say("\nError writing %s: %s\n", settings.config_path, err);
    leave_squish_as_it_was(settings, &files);
    clean = false;
  }
  if (!files.config.close(&err)) {
    say("\nError writing %s: %s\n", settings.config_path, err);
    clean = false;
  }
  return clean ? kExitSuccess : kExitProblem;
}

}  // namespace

int run_korvane(int argc, const char* const* argv, platform::Env& env) {
  int status = run_phases(argc, argv, env);
  // A report that did not reach its reader is no clean run.
  std::FILE* out = platform::out();
  if (std::fflush(out) != 0 || std::ferror(out)) {
    status = kExitProblem;
  }
  return status;
}
