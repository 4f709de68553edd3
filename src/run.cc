#include "run.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "areas/changes.h"
#include "areas/passes.h"
#include "base/exit_status.h"
#include "cli/check.h"
#include "cli/parse.h"
#include "derived_files.h"
#include "export/area_list.h"
#include "export/listing.h"
#include "platform/batches.h"
#include "platform/console.h"
#include "platform/signals.h"
#include "record/layout.h"
#include "report.h"
#include "run_files.h"
#include "undo.h"
#include "writers.h"

namespace {

// Whether the run is one that changes files, rather than a look.
bool g_changes = false;

// What the pass went through, for the count at the end.
struct Tally {
  long changed = 0;  // areas whose records changed, and so were written
  // For each list: the tags it described, and of those the descriptions
  // the areas kept; and the tags no list described.
  std::vector<long> found;
  std::vector<long> kept;
  long not_found = 0;
  size_t last_list = 0;           // the list of the last description found
  long gone_through = 0;          // areas the pass had in hand
  bool stopped = false;           // a signal stopped the pass
  std::vector<uint8_t> one_area;  // -a: that area, as the pass left it
};

// Where the pass hands its records: a changed one to the writer, every one
// to the derived files, and in a run that writes, the area in hand to the
// progress; it counts the areas changed, and stops once a signal is held.
class PassSink : public RecordSink {
 public:
  PassSink(const RunSettings& s, Writer* writer, DerivedFiles* derived,
           Tally* tally)
      : s_(s), writer_(writer), derived_(derived), tally_(tally) {}
  void in_hand(std::string_view tag, bool found, std::string_view description,
               bool kept) override {
    ++tally_->gone_through;
    if (found) {
      ++tally_->found[tally_->last_list];
      tally_->kept[tally_->last_list] += kept;
    }
    // The all-areas pass shows its progress in a run that writes.
    if (writer_->writes() && s_.search_tag.empty()) {
      report::progress_area(tag);
      if (found) {
        report::progress_found(tag, description, kept);
      }
    }
  }
  // The count is of the records written: those whose bytes changed.
  bool wants_before() const override { return true; }
  Problem changed(uint64_t offset, const uint8_t* before,
                  const uint8_t* after) override {
    ++tally_->changed;
    return writer_->write_record(offset, before, after);
  }
  void record_done(const uint8_t* record) override {
    // The single-area pass's area is the first that carries the tag, as
    // the pass left it, changed or not.
    if (!s_.search_tag.empty() && tally_->one_area.empty() &&
        tagged(record, s_.search_tag_text)) {
      tally_->one_area.assign(record, record + kRecordSize);
    }
    derived_->add(record);
  }
  Problem batch_done() override { return writer_->end_batch(); }
  bool stop() override {
    tally_->stopped = platform::held_signal() != 0;
    return tally_->stopped;
  }

 private:
  const RunSettings& s_;
  Writer* writer_;
  DerivedFiles* derived_;
  Tally* tally_;
};

// The pass's lookup of the descriptions the lists gave, counting the tags
// they did not describe.
struct ListLookup {
  RunFiles* f;
  Tally* tally;
  bool operator()(std::string_view tag, std::string_view* desc) const {
    bool found = find_wanted_description(f->tags, tag, desc, &tally->last_list);
    tally->not_found += !found;
    return found;
  }
};

// The update pass, with what it is handed in a run and in a preview.
Problem update(const RunSettings& s, RunFiles* f, Writer* writer,
               Tally* tally) {
  tally->found.assign(s.list_paths.size(), 0);
  tally->kept.assign(s.list_paths.size(), 0);
  ListLookup lookup{f, tally};
  // The all-areas pass shows its progress in a run that writes.
  if (writer->writes() && s.search_tag.empty()) {
    report::progress_start();
  }
  PassSink sink(s, writer, &f->derived, tally);
  platform::Batches batches(f->config, kRecordSize, f->batch);
  return run_update_phase(
      s,
      [&batches](uint8_t** records, size_t* count, uint64_t* offset) {
        return batches.next(records, count, offset);
      },
      s.list_paths.empty() ? nullptr : &lookup, &sink);
}

// Leaves the area lists not yet replaced as they were, and says so.
void give_up_area_lists(DerivedFiles* derived) {
  for (const Problem& p : leave_area_lists(derived)) {
    report::problem(p);
  }
}

// An undo's pass: the newest backup's records put back in place.
Problem undo_records(const RunSettings& s, RunFiles* f, Writer* writer,
                     Tally* tally) {
  const KeptFile& k = *f->backups.kept[0];
  // In a run, the backup is by then under its number.
  const std::string& backup_name =
      k.set_aside && writer->writes() ? k.older_path : k.backup.path;
  return put_back_records(
      {f->config, s.config_path, f->undo_source(), backup_name}, f->batch,
      f->undo_batch, writer,
      [tally] {
        tally->stopped = platform::held_signal() != 0;
        tally->gone_through += !tally->stopped;
        return tally->stopped;
      },
      [writer, tally](const uint8_t* now, const uint8_t* back) {
        ++tally->changed;
        if (!writer->writes()) {
          report::preview_change_back(now, back);
        }
      });
}

// The count at the end of a run or a preview: what the pass went through,
// and the files put in place, or that would have been.
void tell_counts(report::Tense tense, const RunSettings& s, const RunFiles& f,
                 const Writer& writer, const Tally& tally) {
  const DerivedFiles& d = f.derived;
  report::Counts c;
  // An undo's areas are those of the file and of the backup.
  c.areas = long(s.undo ? std::max(f.record_count, f.undo_record_count)
                        : f.record_count);
  if (tally.stopped) {
    c.stopped_after = tally.gone_through;
  }
  c.changed = tally.changed;
  if (!tally.one_area.empty()) {
    c.one_area = tally.one_area.data();
  }
  c.found = tally.found;
  c.kept = tally.kept;
  c.not_found = tally.not_found;
  c.index_written = writer.replaced(d.index.file);
  c.index_created = !d.index.place.exists;
  c.index_path = d.index.path;
  c.index_bytes = long(d.index_bytes.size());
  if (tense == report::Tense::kWould && f.index_compared) {
    c.index_now = &f.index_now;
  }
  for (size_t i = 0; i < kAreaListCount; ++i) {
    const OutputFile& list = *d.area_lists[i];
    c.area_list_written[i] = list.wanted && writer.replaced(list.file);
    c.area_list_existed[i] = d.area_list_existed[i];
    c.area_lists_made[i] = &d.area_lists_made[i];
  }
  c.backups = &f.backups;
  report::counts(tense, s, c);
}

// The run after the prompt, or the preview: the backups, the pass, the
// records synced, then the files derived from them.  A run that put them
// in place after a pass that ended cleanly, or was stopped, says what it
// did.
int carry_out(const RunSettings& s, RunFiles* f, Writer* writer, Tally* tally) {
  Problem left;
  if (Problem p = keep_backups(f->env, &f->backups, f->batch, writer, &left)) {
    report::problem(p);
    if (left) {
      report::problem(left);
      return kExitProblem;
    }
    // Another program's file was in the folder in the backup's place, if
    // only for a moment: not a run that simply stopped.
    return p.msg == Msg::kReplacedDuringRun ? kExitProblem : kExitStopped;
  }
  Problem ended =
      s.undo ? undo_records(s, f, writer, tally) : update(s, f, writer, tally);
  if (ended) {
    report::problem(ended);
  }
  bool clean = !ended;
  bool counted = clean;
  // The records reach the disk before an index that describes them; when
  // they may not have, the index and the lists stay as they were.
  if (Problem p = writer->finish_records()) {
    report::problem(Problem::error_writing(s.config_path, p.reason));
    give_up_area_lists(&f->derived);
    return kExitProblem;
  }
  // After a failed read or write the pass saw not every record, or not as
  // the disk has it.  An undo's index is of the records as they stand, or
  // in a preview as the backup holds them.
  bool whole =
      ended.msg != Msg::kErrorReading && ended.msg != Msg::kErrorWriting;
  if (s.undo || !whole) {
    bool back = s.undo && !writer->writes();
    if (Problem p =
            derive_from_disk(back ? f->undo_source() : f->config,
                             back ? f->undo_batch : f->batch, &f->derived)) {
      report::problem(Problem::error_reading(
          back ? f->backups.kept[0]->backup.path : s.config_path, p.reason));
      give_up_area_lists(&f->derived);
      return kExitProblem;
    }
  }
  // The lists an undo made from the backup's records, when not every record
  // is back.
  if (s.undo && (ended || tally->stopped) && writer->writes()) {
    if (Problem p = remake_area_lists(f->config, f->batch, &f->derived)) {
      report::problem(Problem::error_reading(s.config_path, p.reason));
      give_up_area_lists(&f->derived);
      return kExitProblem;
    }
  }
  if (writer->writes()) {
    report::writing_index(s);
  }
  if (Problem p = replace_derived_files(&f->derived, writer)) {
    report::problem(p);
    give_up_area_lists(&f->derived);
    clean = false;
    counted = false;
  } else if (writer->writes()) {
    report::done();
  }
  if (Problem p = f->config.close()) {
    report::problem(Problem::error_writing(s.config_path, p.reason));
    clean = false;
  }
  if (counted && writer->writes()) {
    tell_counts(report::Tense::kDid, s, *f, *writer, *tally);
  }
  if (platform::held_signal() != 0 && writer->writes()) {
    report::problem(Problem::interrupted(written_backups(f->backups)));
  }
  return clean ? kExitSuccess : kExitProblem;
}

int run_listing(const RunSettings& s, platform::Env& env) {
  RunFiles files(env);
  if (Problem p = open_run_files(s, RunMode::kListing, &files)) {
    report::problem(p);
    return kExitStopped;
  }
  std::string lines;
  bool found = false;
  // Every area, for the tags that two of them carry.
  std::vector<SquishArea> areas;
  platform::Batches batches(files.config, kRecordSize, files.batch);
  if (Problem p = batches.each([&](uint8_t* r) {
        // With -a, the first area with the tag.
        if (s.search_tag.empty() ||
            (!found && (found = tagged(r, s.search_tag_text)))) {
          lines += listing_line(r, report::for_console);
        }
        areas.push_back(squish_area(r));
        return true;
      })) {
    report::problem(Problem::error_reading(s.config_path, p.reason));
    return kExitProblem;
  }
  if (!s.search_tag.empty() && !found) {
    report::problem(Problem::tag_not_in_config(s.search_tag, s.config_path));
    return kExitProblem;
  }
  report::listing(lines);
  report::shared_tags(squish_shared_tags(areas));
  if (files.index_missing) {
    report::index_notice(files.derived.index.path, nullptr);
  } else if (files.index_compared) {
    report::index_notice(files.derived.index.path, &files.index_now);
  }
  return kExitSuccess;
}

// From the summary on: the checks of every file, the prompt, and the run or
// the preview.  *changing is set once the files may change.
int run_with_files(const RunSettings& s, platform::Env& env, bool* changing) {
  // From here on, Ctrl-C, kill, a hangup and Ctrl-\ are only noted: before
  // the prompt they end the run once its temporary files are gone, after it
  // once the files describe the records as they stand.
  platform::hold_signals();
  RunFiles files(env);
  report::summary(s);
  if (Problem p = open_run_files(
          s, s.preview ? RunMode::kPreview : RunMode::kRun, &files)) {
    report::problem(p);
    return kExitStopped;  // the temporary files go with `files`
  }
  // The summary's last line names the files, so it follows their checks.
  if (s.undo) {
    report::undo_line(s, files.backups, files.record_count,
                      files.undo_record_count);
  } else if (s.backup) {
    report::backups_line(files.backups);
  }
  for (size_t k = 0; k < s.list_paths.size(); ++k) {
    if (files.list_marked[k] >= 0) {
      report::list_converted(s.list_paths[k], files.list_marked[k]);
    }
  }
  for (size_t i = 0; i < kAreaListCount; ++i) {
    report::area_list_notes(s.area_list_paths[i],
                            files.derived.area_lists_made[i]);
  }
  report::shared_tags(files.shared_tags);
  if (platform::held_signal() != 0) {
    return kExitStopped;
  }
  Tally tally;
  if (s.preview) {
    report::preview_notice();
    // An undo's pass shows what it would change back itself.
    PreviewWriter writer([&s](const uint8_t* before, const uint8_t* after) {
      if (!s.undo) {
        report::preview_change(before, after);
      }
    });
    int status = carry_out(s, &files, &writer, &tally);
    tell_counts(report::Tense::kWould, s, files, writer, tally);
    return status;
  }
  if (!report::confirm()) {
    return kExitStopped;
  }
  *changing = true;
  DiskWriter disk(files.config);
  return carry_out(s, &files, &disk, &tally);
}

bool asks_for_help(const char* arg) {
  return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0 ||
         std::strcmp(arg, "-?") == 0;
}

int run_phases(int argc, const char* const* argv, platform::Env& env,
               bool* changing) {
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
    report::problem(Problem::not_recognized(arg));
  }
  if (!unrecognised.empty()) {
    report::problem(Problem::nothing_done());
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
  // A run that changes files is not cut short by a reader that goes away:
  // it finishes, records and index in step, and says the report was lost.
  report::end_when_reader_goes(settings.preview);
  g_changes = !settings.preview;
  return run_with_files(settings, env, changing);
}

}  // namespace

int run_korvane(int argc, const char* const* argv, platform::Env& env) {
  int status;
  bool changing = false;
  try {
    status = run_phases(argc, argv, env, &changing);
  } catch (const std::bad_alloc&) {
    // The one place memory that cannot be had is caught.  What a run needs
    // is had before the prompt, so that running out there is a refusal:
    // every file is as it was, and the temporary files went as the run's
    // files were unwound.  Once the files change, it is a problem.
    report::problem(Problem::out_of_memory());
    status = changing ? kExitProblem : kExitStopped;
  }
  platform::release_signals();
  // A report that did not reach its reader is no clean run.  A run that
  // stopped before changing anything keeps saying so.
  std::string lost = report::output_lost();
  if (!lost.empty() && status != kExitStopped) {
    report::problem(g_changes ? Problem::report_lost(lost)
                              : Problem::output_failed(lost));
    status = kExitProblem;
  }
  return status;
}
