#include "run.h"

#include <cstring>

#include "areas/passes.h"
#include "base/exit_status.h"
#include "cli/check.h"
#include "cli/parse.h"
#include "base/text.h"
#include "export/area_list.h"
#include "export/derived_names.h"
#include "export/listing.h"
#include "export/index_entry.h"
#include "platform/console.h"
#include "platform/signals.h"
#include "record/coding.h"
#include "report.h"
#include "run_files.h"
#include "writers.h"

namespace {

// What the preview tells at its end.
struct Tally {
  long changed = 0;
  long found = 0;
  long not_found = 0;
};

void leave_area_lists(RunFiles* f) {
  for (size_t i = 0; i < kAreaListCount; ++i) {
    Replaced& r = *f->area_lists[i];
    if (r.wanted && !r.file.replaced()) {
      r.file.abandon();
      report::problem(Msg::kAreaListLeft, kAreaListKinds[i].noun, r.path);
    }
  }
}

// Replaces the index, and the area lists asked for, with ones built from
// the records as they now stand.  False when it reported a problem; a file
// not replaced is left exactly as it was.
bool rebuild_derived_files(RunFiles* f, Writer* writer) {
  std::string index, lists[kAreaListCount], err;
  for (size_t k = 0; k < f->record_count; ++k) {
    const uint8_t* r = f->records.get() + k * kRecordSize;
    append_index_entry(r, &index);
    for (size_t i = 0; i < kAreaListCount; ++i) {
      if (f->area_lists[i]->wanted) {
        kAreaListFormats[i].append_lines(r, &lists[i]);
      }
    }
  }
  if (!writer->replace(&f->index.file, index, &err)) {
    report::problem(Msg::kErrorWriting, f->index.path, err);
    leave_area_lists(f);
    return false;
  }
  for (size_t i = 0; i < kAreaListCount; ++i) {
    Replaced& r = *f->area_lists[i];
    if (r.wanted && !writer->replace(&r.file, lists[i], &err)) {
      report::problem(Msg::kErrorWriting, r.path, err);
      leave_area_lists(f);
      return false;
    }
  }
  return true;
}

// Reports how the update phase ended; true when it ended cleanly.
bool report_pass(const RunSettings& s, const PassResult& result) {
  switch (result.end) {
    case PassEnd::kDone:
    case PassEnd::kStopped:
      return true;
    case PassEnd::kTagNotInConfig:
      report::problem(Msg::kTagNotInConfig, s.search_tag, s.config_path);
      break;
    case PassEnd::kTagNotInList:
      report::problem(Msg::kTagNotInList, s.search_tag, s.list_path);
      break;
    case PassEnd::kWriteError:
      report::problem(Msg::kErrorWriting, s.config_path, result.err);
      break;
  }
  return false;
}

// The update pass, with what it is handed in a run and in a preview.
PassResult update(const RunSettings& s, RunFiles* f, Writer* writer,
                  Tally* tally) {
  PassHooks hooks;
  if (f->use_list) {
    hooks.lookup = [f, tally](std::string_view tag, std::string_view* desc) {
      bool found = find_wanted_description(f->tags, tag, desc);
      ++(found ? tally->found : tally->not_found);
      return found;
    };
  }
  if (!s.preview) {
    hooks.area = report::progress_area;
    hooks.found = report::progress_found;
    hooks.start = report::progress_start;
  }
  hooks.keep_before = writer->wants_before();
  hooks.changed = [writer](uint64_t offset, const uint8_t* before,
                           const uint8_t* after, std::string* err) {
    return writer->write_record(offset, before, after, err);
  };
  hooks.stop = [] { return platform::held_signal() != 0; };
  return run_update_phase(s, f->records.get(), f->record_count, hooks);
}

// The run after the prompt, or the preview: the backup, the pass, the
// records synced, then the files derived from them.
int carry_out(const RunSettings& s, RunFiles* f, Writer* writer, Tally* tally) {
  std::string err;
  if (f->backup.wanted) {
    std::string_view whole(reinterpret_cast<const char*>(f->records.get()),
                           f->byte_count);  // the trailing piece too
    if (!writer->replace(&f->backup.file, whole, &err)) {
      report::problem(Msg::kErrorWriting, f->backup.path, err);
      return kExitStopped;
    }
  }
  PassResult result = update(s, f, writer, tally);
  bool clean = report_pass(s, result);
  // The records reach the disk before an index that describes them; when
  // they may not have, the index and the lists stay as they were.
  if (!writer->finish_records(&err)) {
    report::problem(Msg::kErrorWriting, s.config_path, err);
    leave_area_lists(f);
    return kExitProblem;
  }
  // After a failed write the records in memory may not be those on disk.
  if (result.end == PassEnd::kWriteError && !reread_records(f, &err)) {
    report::problem(Msg::kErrorReading, s.config_path, err);
    leave_area_lists(f);
    return kExitProblem;
  }
  if (!s.preview) {
    report::writing_index(s);
  }
  if (!rebuild_derived_files(f, writer)) {
    clean = false;
  } else if (!s.preview) {
    report::done();
  }
  if (!f->config.close(&err)) {
    report::problem(Msg::kErrorWriting, s.config_path, err);
    clean = false;
  }
  if (platform::held_signal() != 0) {
    report::problem(Msg::kInterrupted);
  }
  return clean ? kExitSuccess : kExitProblem;
}

// The preview's end: what the run would have left.
void tell_preview(const RunSettings& s, const RunFiles& f,
                  const DryRunWriter& dry, const Tally& tally) {
  std::string lists[kAreaListCount];
  for (size_t i = 0; i < kAreaListCount; ++i) {
    lists[i] = kAreaListFormats[i].describe(
        dry.bytes_for(&f.area_lists[i]->file));
  }
  report::preview_counts(tally.changed, long(f.record_count), s, tally.found,
                         tally.not_found, f.index.path,
                         long(dry.bytes_for(&f.index.file).size()), lists,
                         f.backup.path);
}

int run_listing(const RunSettings& s, platform::Env& env) {
  RunFiles files(env);
  if (Problem p = open_run_files(s, RunMode::kListing, &files)) {
    report::problem(p);
    return kExitStopped;
  }
  const uint8_t* records = files.records.get();
  size_t first = 0, end = files.record_count;
  if (!s.search_tag.empty()) {
    first = find_tagged(records, end, s.search_tag_text);
    if (first == end) {
      report::problem(Msg::kTagNotInConfig, s.search_tag, s.config_path);
      return kExitProblem;
    }
    end = first + 1;  // the first area with the tag
  }
  std::string lines;
  for (size_t k = first; k < end; ++k) {
    lines += listing_line(records + k * kRecordSize, report::shown);
  }
  report::listing(lines);
  return kExitSuccess;
}

// From the summary on: the checks of every file, the prompt, and the run or
// the preview.
int run_with_files(const RunSettings& s, platform::Env& env) {
  // From here on, Ctrl-C, kill and a hangup are only noted: before the
  // prompt they end the run once its temporary files are gone, after it
  // once the files describe the records as they stand.
  platform::hold_signals();
  RunFiles files(env);
  report::summary(s, derive_backup_path(s.config_path));
  if (Problem p = open_run_files(s, s.preview ? RunMode::kLook : RunMode::kRun,
                                 &files)) {
    report::problem(p);
    return kExitStopped;  // the temporary files go with `files`
  }
  if (files.list_marked >= 0) {
    report::list_converted(s.list_path, files.list_marked);
  }
  if (platform::held_signal() != 0) {
    return kExitStopped;
  }
  Tally tally;
  if (s.preview) {
    report::preview_notice();
    DryRunWriter dry([&tally](const uint8_t* before, const uint8_t* after) {
      tally.changed += report::preview_change(before, after);
    });
    int status = carry_out(s, &files, &dry, &tally);
    tell_preview(s, files, dry, tally);
    return status;
  }
  if (!report::confirm()) {
    return kExitStopped;
  }
  DiskWriter disk(files.config, files.records.get());
  return carry_out(s, &files, &disk, &tally);
}

bool asks_for_help(const char* arg) {
  return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0 ||
         std::strcmp(arg, "-?") == 0;
}

int run_phases(int argc, const char* const* argv, platform::Env& env) {
  if (argc <= 1) {
    report::usage(true);
    return kExitStopped;
  }
  if (argc == 2 && asks_for_help(argv[1])) {
    report::usage(false);
    return kExitSuccess;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    report::version();
    return kExitSuccess;
  }
  RunSettings settings;
  std::vector<std::string> unrecognised =
      parse_arguments(argc, argv, &settings);
  for (const std::string& arg : unrecognised) {
    report::problem(Msg::kNotRecognized, arg);
  }
  if (!unrecognised.empty()) {
    report::problem(Msg::kNothingDone);
    return kExitStopped;
  }
  settings.utf8 = platform::speaks_utf8();
  if (Problem p = settle_settings(&settings)) {
    report::problem(p);
    return kExitStopped;
  }
  if (settings.listing) {
    return run_listing(settings, env);
  }
  return run_with_files(settings, env);
}

}  // namespace

int run_korvane(int argc, const char* const* argv, platform::Env& env) {
  int status;
  try {
    status = run_phases(argc, argv, env);
  } catch (const std::bad_alloc&) {
    report::problem(Msg::kErrorReading, "memory", "Cannot allocate memory");
    status = kExitProblem;
  }
  platform::release_signals();
  // A report that did not reach its reader is no clean run.  A run that
  // stopped before changing anything keeps saying so.
  if (report::output_lost() && status == kExitSuccess) {
    status = kExitProblem;
  }
  return status;
}
