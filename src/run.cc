#include "run.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "areas/passes.h"
#include "base/exit_status.h"
#include "base/help_word.h"
#include "cli/check.h"
#include "cli/parse.h"
#include "export/area_list.h"
#include "export/listing.h"
#include "platform/console.h"
#include "platform/signals.h"
#include "record/layout.h"
#include "report.h"
#include "run_files.h"
#include "undo.h"
#include "writers.h"

namespace {

// How far the run got, as it goes: what the end of the run needs to know
// even when running out of memory cut it short.
struct Reached {
  bool changes = false;   // the run is one that changes files, not a look
  bool changing = false;  // past the prompt: the files may have changed
};

// What the pass went through, for the count at the end.
struct Tally {
  long changed = 0;       // areas whose records changed, and so were written
  long gone_through = 0;  // areas the pass had in hand
  bool stopped = false;   // a signal stopped the pass
  std::vector<uint8_t> one_area;  // -a: that area, as the pass left it
  // The areas where a filled field kept out a value typed, and how many
  // of them did so for each row of the owned fields; -a: the area's rows.
  long kept_areas = 0;
  long kept_by_row[kOwnedFieldCount] = {};
  bool one_area_kept[kOwnedFieldCount] = {};
};

// Where the pass hands its records: a changed one to the writer, every one
// to the index, what the lists gave to their count, and in a run that
// writes, the area in hand to the progress; it counts the areas changed,
// and stops once a signal is held.
class PassSink : public RecordSink {
 public:
  PassSink(const RunSettings& s, Writer* writer, RunFiles* files, Tally* tally)
      : s_(s), writer_(writer), files_(files), tally_(tally) {}
  void in_hand(std::string_view tag, bool found, std::string_view description,
               size_t list, bool kept, const RulesOutcome& rules) override {
    ++tally_->gone_through;
    if (!s_.list_paths.empty()) {
      count_description(found, list, kept, rules.cut[kDescriptionRow],
                        &files_->descriptions);
    }
    count_kept(rules);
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
    Problem p = writer_->write_record(offset, before, after);
    write_failed_ = write_failed_ || bool(p);
    return p;
  }
  void record_done(const uint8_t* record) override {
    // The single-area pass's area is the first that carries the tag, as
    // the pass left it, changed or not.
    if (!s_.search_tag.empty() && tally_->one_area.empty() &&
        tagged(record, s_.search_tag_text)) {
      tally_->one_area.assign(record, record + kRecordSize);
    }
    files_->index.add(record);
    // The lists whose lines take fields the rules set are made again from
    // the records as the pass leaves them.
    take_areas_again(files_->area_lists, record);
  }
  Problem batch_done() override {
    Problem p = writer_->end_batch();
    write_failed_ = write_failed_ || bool(p);
    return p;
  }
  bool stop() override {
    tally_->stopped = platform::held_signal() != 0;
    return tally_->stopped;
  }
  // Whether a write of the records failed.
  bool write_failed() const { return write_failed_; }

 private:
  // The values a filled field kept out.  In the all-areas pass a list's
  // description kept is the list's count; the one area names every field.
  void count_kept(const RulesOutcome& rules) {
    bool single = !s_.search_tag.empty();
    bool any = false;
    for (size_t i = 0; i < kOwnedFieldCount; ++i) {
      bool listed = i == kDescriptionRow && !s_.list_paths.empty();
      if (rules.kept[i] && (single || !listed)) {
        tally_->one_area_kept[i] = single;
        ++tally_->kept_by_row[i];
        any = true;
      }
    }
    tally_->kept_areas += any;
  }

  const RunSettings& s_;
  Writer* writer_;
  RunFiles* files_;
  Tally* tally_;
  bool write_failed_ = false;
};

// How a pass ended: its problem, and whether it saw every record as the
// disk has it (not after a failed read or write).
struct PassEnd {
  Problem problem;
  bool whole = true;
};

// The pass's lookup of what the lists give a tag.
struct ListLookup {
  const DescriptionLists* lists;
  std::optional<FoundDescription> operator()(size_t record,
                                             std::string_view tag) const {
    return look_up(*lists, record, tag);
  }
};

// The update pass, with what it is handed in a run and in a preview.
PassEnd update(const RunSettings& s, RunFiles* f, Writer* writer,
               Tally* tally) {
  ListLookup lookup{&f->descriptions};
  // The all-areas pass shows its progress in a run that writes.
  if (writer->writes() && s.search_tag.empty()) {
    report::progress_start();
  }
  restart_area_lists(s, f->area_lists);
  PassSink sink(s, writer, f, tally);
  PassEnd end;
  end.problem = run_update_phase(
      s, config_records(f), s.list_paths.empty() ? nullptr : &lookup, &sink);
  // The records were read before the prompt: only writing them can fail.
  end.whole = !sink.write_failed();
  return end;
}

// Leaves the area lists not yet replaced as they were, and says so.
void give_up_area_lists(AreaLists& lists) {
  for (const Problem& p : leave_area_lists(lists)) {
    report::problem(p);
  }
}

// Where an undo's pass tells what it puts back: it counts the areas, shows
// each change back in a preview, and stops once a signal is held.
class UndoSink : public PutBackSink {
 public:
  UndoSink(const Writer& writer, Tally* tally)
      : writer_(writer), tally_(tally) {}
  bool stop() override {
    tally_->stopped = platform::held_signal() != 0;
    tally_->gone_through += !tally_->stopped;
    return tally_->stopped;
  }
  void seen(const uint8_t* now, const uint8_t* back) override {
    ++tally_->changed;
    if (!writer_.writes()) {
      report::preview_change_back(now, back);
    }
  }

 private:
  const Writer& writer_;
  Tally* tally_;
};

// A preview's record that would change, as it shows.
void show_change(const uint8_t* before, const uint8_t* after) {
  report::preview_change(before, after);
}

// An undo's pass: the newest backup's records put back in place.
PassEnd undo_records(const RunSettings& s, RunFiles* f, Writer* writer,
                     Tally* tally) {
  // In a run, the backup waits by then above every number.
  const std::string& backup_name = f->undo_source_path(writer->writes());
  UndoSink sink(*writer, tally);
  PassEnd end;
  end.problem = put_back_records(
      {f->config, s.config_path, f->undo_source(), backup_name}, f->batch,
      f->undo.batch, writer, &sink);
  // Every failure of an undo's pass is one of reading or writing.
  end.whole = !end.problem;
  return end;
}

// The count at the end of a run or a preview: what the pass went through,
// and the files put in place, or that would have been.
void tell_counts(report::Tense tense, const RunSettings& s, const RunFiles& f,
                 const Writer& writer, const Tally& tally) {
  report::Counts c;
  // An undo's areas are those of the file and of the backup.
  c.areas =
      long(s.undo ? std::max(f.record_count, f.undo.count) : f.record_count);
  if (tally.stopped) {
    c.stopped_after = tally.gone_through;
  }
  c.changed = tally.changed;
  if (!tally.one_area.empty()) {
    c.one_area = tally.one_area.data();
    c.one_area_kept = tally.one_area_kept;
  }
  c.kept_areas = tally.kept_areas;
  c.kept_by_row = tally.kept_by_row;
  c.descriptions = &f.descriptions;
  c.index = index_figures(f.index, writer, tense == report::Tense::kWould);
  c.area_lists_written = written_area_lists(f.area_lists, writer);
  c.backups = &f.backups;
  report::counts(tense, s, c);
}

// The run after the prompt, or the preview: the backups, the pass, the
// records synced, then the files derived from them.  A run that put them
// in place after a pass that ended cleanly, or was stopped, says what it
// did.
int carry_out(const RunSettings& s, RunFiles* f, Writer* writer, Tally* tally) {
  Problem left;
  if (Problem p =
          s.undo ? keep_for_undo(f->env, &f->backups, f->batch, writer, &left)
                 : keep_backups(f->env, &f->backups, f->batch, writer, &left)) {
    report::problem(p);
    if (left) {
      report::problem(left);
      return kExitProblem;
    }
    // Another program's file was in the folder in the backup's place, if
    // only for a moment: not a run that simply stopped.
    return backup_swapped(f->backups) ? kExitProblem : kExitStopped;
  }
  PassEnd pass =
      s.undo ? undo_records(s, f, writer, tally) : update(s, f, writer, tally);
  const Problem& ended = pass.problem;
  if (ended) {
    report::problem(ended);
  }
  bool clean = !ended;
  bool counted = clean;
  // The records reach the disk before an index that describes them; when
  // they may not have, the index and the lists stay as they were.
  if (Problem p = writer->finish_records()) {
    report::problem(Problem::error_writing(s.config_path, p.reason));
    give_up_area_lists(f->area_lists);
    return kExitProblem;
  }
  // Only now that the records are back does the file as it was take the
  // .BAK: until then the backup put back stays the newest.
  if (s.undo) {
    if (Problem p = name_undo_backups(f->env, &f->backups, writer)) {
      report::problem(p);
      clean = false;
    }
  }
  // After a failed read or write the pass saw not every record, or not as
  // the disk has it.  An undo's index is of the records as they stand, or
  // in a preview as the backup holds them.
  if (s.undo || !pass.whole) {
    bool back = s.undo && !writer->writes();
    if (Problem p = derive_index(back ? f->undo_source() : f->config,
                                 back ? f->undo.batch : f->batch, &f->index)) {
      report::problem(Problem::error_reading(
          back ? f->undo_source_path(false) : s.config_path, p.reason));
      give_up_area_lists(f->area_lists);
      return kExitProblem;
    }
  }
  // An update's lists, made before the prompt from the records as they
  // were, are made again from the records as the pass left them where a
  // format's lines hold fields the rules set (a description, a maximum
  // age): from those the pass handed on when it went through every record,
  // else, and for an undo that did not put every record back, every list
  // from the records as they stand on disk.
  bool went_through = pass.whole && !ended && !tally->stopped;
  if (!s.undo && went_through) {
    make_area_lists_again(report::name_for_console, report::for_console,
                          f->area_lists);
  } else if (!went_through && writer->writes()) {
    if (Problem p =
            remake_area_lists(f->config, f->batch, s, report::name_for_console,
                              report::for_console, f->area_lists)) {
      report::problem(Problem::error_reading(s.config_path, p.reason));
      give_up_area_lists(f->area_lists);
      return kExitProblem;
    }
  }
  if (writer->writes()) {
    report::writing_index(f->area_lists);
  }
  Problem replaced = replace_index(f->env, &f->index, writer);
  if (!replaced) {
    replaced = replace_area_lists(f->area_lists, writer);
  }
  if (Problem p = replaced) {
    report::problem(p);
    give_up_area_lists(f->area_lists);
    clean = false;
    counted = false;
  } else if (writer->writes()) {
    report::done();
    // What a killed run left beside the files goes, also beside those this
    // run leaves as they are.
    remove_left_overs(f->env, f->index.output);
    for (const auto& list : f->area_lists) {
      remove_left_overs(f->env, list->output);
    }
    remove_backup_left_overs(f->env, f->config_found, f->backups);
  }
  if (Problem p = close_config(f)) {
    report::problem(Problem::error_writing(s.config_path, p.reason));
    clean = false;
  }
  if (counted && writer->writes()) {
    tell_counts(report::Tense::kDid, s, *f, *writer, *tally);
  }
  if (platform::held_signal() != 0 && writer->writes()) {
    report::problem(Problem::interrupted(area_list_nouns(f->area_lists),
                                         written_backups(f->backups)));
  }
  return clean ? kExitSuccess : kExitProblem;
}

// What the checks of the files found beside them, which a listing tells
// as a run does: files beside the link that the run does not use, and what
// a killed run left.
void tell_found_beside(const RunFiles& files) {
  for (const Problem& p : files.beside_link) {
    report::problem(p);
  }
  if (files.earlier_run) {
    report::problem(files.earlier_run);
  }
}

int run_listing(const RunSettings& s, platform::Env& env) {
  RunFiles files(env);
  Problem p = place_config(s, &files);
  if (!p) {
    p = open_run_files(s, RunMode::kListing, report::name_for_console,
                       report::for_console, &files);
  }
  if (p) {
    report::problem(p);
    return kExitStopped;
  }
  std::string lines;
  bool found = false;
  // Every area, for the tags that two of them carry in each format's lines.
  std::vector<std::unique_ptr<ListAreas>> areas;
  for (size_t i = 0; i < kAreaListFormatCount; ++i) {
    areas.push_back(kAreaListFormats[i]->take_areas(s.further_given));
  }
  for (size_t k = 0; k < files.record_count; ++k) {
    const uint8_t* r = &files.records[k * kRecordSize];
    // With -a, the first area with the tag.
    if (s.search_tag.empty() ||
        (!found && (found = tagged(r, s.search_tag_text)))) {
      lines += listing_line(r, report::for_console);
    }
    for (auto& a : areas) {
      a->add(r);
    }
  }
  if (!s.search_tag.empty() && !found) {
    report::problem(Problem::tag_not_in_config(s.search_tag, s.config_path));
    return kExitProblem;
  }
  report::listing(lines);
  for (const auto& a : areas) {
    report::shared_tags(*a);
  }
  tell_found_beside(files);
  if (files.index.missing) {
    report::index_notice(files.index.output.path, nullptr);
  } else if (files.index.compared) {
    report::index_notice(files.index.output.path, &files.index.now);
  }
  return kExitSuccess;
}

// From the summary on: the checks of every file, the prompt, and the run or
// the preview.  reached->changing is set once the files may change.
int run_with_files(const RunSettings& s, platform::Env& env, Reached* reached) {
  // From here on, Ctrl-C, kill, a hangup and Ctrl-\ are only noted: before
  // the prompt they end the run once its temporary files are gone, after it
  // once the files describe the records as they stand.
  platform::hold_signals();
  RunFiles files(env);
  // The summary shows where the configuration file is, when a link leads
  // elsewhere; a name the walk may not follow is refused after it.
  Problem placed = place_config(s, &files);
  report::summary(s, files.config_found);
  if (Problem p =
          placed ? placed
                 : open_run_files(
                       s, s.preview ? RunMode::kPreview : RunMode::kRun,
                       report::name_for_console, report::for_console, &files)) {
    report::problem(p);
    return kExitStopped;  // the temporary files go with `files`
  }
  // The summary's last line names the files, so it follows their checks.
  if (s.undo) {
    const KeptFile& k = *files.backups.kept[0];
    if (k.source_numbered && !k.chosen) {
      report::problem(
          Problem::undo_from_numbered(k.backup.path, k.source_path));
    }
    report::undo_line(s, files.backups, files.record_count, files.undo.count);
  } else if (s.backup) {
    report::backups_line(files.backups);
  }
  tell_found_beside(files);
  for (size_t k = 0; k < s.list_paths.size(); ++k) {
    if (files.descriptions.marked[k] >= 0) {
      report::list_converted(s.list_paths[k], files.descriptions.marked[k]);
    }
  }
  for (const auto& list : files.area_lists) {
    report::area_list_notes(*list);
  }
  for (const auto& list : files.area_lists) {
    report::shared_tags(*list->areas);
  }
  if (platform::held_signal() != 0) {
    return kExitStopped;
  }
  Tally tally;
  if (s.preview) {
    report::preview_notice();
    // An undo's pass shows what it would change back itself.
    PreviewWriter writer(s.undo ? nullptr : show_change);
    int status = carry_out(s, &files, &writer, &tally);
    tell_counts(report::Tense::kWould, s, files, writer, tally);
    return status;
  }
  if (!report::confirm()) {
    return kExitStopped;
  }
  if (Problem p = config_as_read(s, files)) {
    report::problem(p);
    return kExitStopped;
  }
  reached->changing = true;
  DiskWriter disk(files.config);
  return carry_out(s, &files, &disk, &tally);
}

bool asks_for_help(const char* arg) {
  return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0 ||
         std::strcmp(arg, "-?") == 0 ||
         (!kSystemHelpWord.empty() && arg == kSystemHelpWord);
}

int run_phases(int argc, const char* const* argv, platform::Env& env,
               Reached* reached) {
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
      parse_arguments(argc, argv, area_list_options(), &settings);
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
  reached->changes = !settings.preview;
  return run_with_files(settings, env, reached);
}

}  // namespace

int run_korvane(int argc, const char* const* argv, platform::Env& env) {
  int status;
  Reached reached;
  try {
    status = run_phases(argc, argv, env, &reached);
  } catch (const std::bad_alloc&) {
    // The one place memory that cannot be had is caught.  What a run needs
    // is had before the prompt, so that running out there is a refusal:
    // every file is as it was, and the temporary files went as the run's
    // files were unwound.  Once the files change, it is a problem.
    report::problem(Problem::out_of_memory());
    status = reached.changing ? kExitProblem : kExitStopped;
  }
  platform::release_signals();
  // A report that did not reach its reader is no clean run.  A run that
  // stopped before changing anything keeps saying so.
  std::string lost = report::output_lost();
  if (!lost.empty() && status != kExitStopped) {
    report::problem(reached.changes ? Problem::report_lost(lost)
                                    : Problem::output_failed(lost));
    status = kExitProblem;
  }
  return status;
}
