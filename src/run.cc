#include "run.h"

#include <cstdio>
#include <cstring>

#include "areas/passes.h"
#include "base/exit_status.h"
#include "base/text.h"
#include "base/version.h"
#include "cli/check.h"
#include "cli/confirm.h"
#include "cli/parse.h"
#include "cli/summary.h"
#include "cli/usage.h"
#include "desclist/desc_table.h"
#include "export/index_entry.h"
#include "export/squish_lines.h"
#include "platform/console.h"
#include "record/record_io.h"
#include "run_files.h"
#include "run_parts.h"

namespace {

// The progress lines of the all-areas pass: each tag on a line of its own
// that the next one overwrites, and a found description after an arrow,
// which keeps the line.  A big board prints one per area, so they are put
// together here rather than formatted.
class ConsoleProgress : public PassProgress {
 public:
  void start() override { std::fputs("\n", platform::out()); }
  void area(std::string_view tag) override {
    char line[1 + 33];
    line[0] = '\r';
    put_shown(tag, 33, line + 1);
    std::fwrite(line, 1, sizeof line, platform::out());
    platform::flush_progress();
  }
  void found(std::string_view description) override {
    char line[4 + 40 + 1] = " <- ";
    put_shown(description, 40, line + 4);
    line[sizeof line - 1] = '\n';
    std::fwrite(line, 1, sizeof line, platform::out());
    platform::flush_progress();
  }

 private:
  // `text` as the console shows it, cut or padded to `width`.
  static void put_shown(std::string_view text, size_t width, char* to) {
    size_t n = text.size() < width ? text.size() : width;
    std::string_view kept = text.substr(0, n);
    std::memcpy(to, kept.data(), n);
    show_in_place(to, n);
    std::memset(to + n, ' ', width - n);
  }
};

// The bytes of the index and the Squish list, built record by record.
struct Derived {
  bool with_squish = false;
  std::string index;
  std::string squish;

  void add(const AreaRecord& record) {
    append_index_entry(record, &index);
    if (with_squish) {
      append_squish_lines(record, &squish);
    }
  }
};

// Builds them from every whole record as it stands on disk.  Returns false
// when it reported a problem.
bool collect_from_disk(const RunSettings& s, RunFiles* f, Derived* derived) {
  derived->index.clear();
  derived->squish.clear();
  std::string err;
  if (!for_each_record(
          f->config,
          [derived](uint64_t, const AreaRecord& record) {
            derived->add(record);
            return true;
          },
          &err)) {
    say(kErrorReading, s.config_path, err);
    return false;
  }
  return true;
}

void leave_squish_as_it_was(const RunSettings& s, RunFiles* f) {
  if (f->write_squish && !f->squish.replaced()) {
    f->squish.abandon();
    say("\nSquish area list %s left as it was.\n", s.squish_path);
  }
}

// Replaces the index, and the Squish list when one is asked for, with ones
// built from the records as they now stand: taken from the update pass
// when it saw every record and wrote them all (`complete`), else read from
// disk.  Returns false when it reported a problem; a file not replaced is
// left exactly as it was.
bool rebuild_derived_files(const RunSettings& s, RunFiles* f, Derived* derived,
                           bool complete) {
  std::fprintf(platform::out(), "\r%-79s\nWriting Index. . .", "");
  if (f->write_squish) {
    say(" (& writing %s). . .", s.squish_path);
  }
  std::fflush(platform::out());

  std::string err;
  if (!complete && !collect_from_disk(s, f, derived)) {
    leave_squish_as_it_was(s, f);
    return false;
  }
  if (!f->index.write(derived->index, &err) || !f->index.commit(&err)) {
    say(kErrorWriting, f->index_path, err);
    leave_squish_as_it_was(s, f);
    return false;
  }
  if (f->write_squish &&
      (!f->squish.write(derived->squish, &err) || !f->squish.commit(&err))) {
    say(kErrorWriting, s.squish_path, err);
    leave_squish_as_it_was(s, f);
    return false;
  }
  std::fputs(" Done.\n", platform::out());
  return true;
}

// The run that changes the board's files, once the operator said yes.
int run_changes(platform::Env& env, const RunSettings& settings) {
  RunFiles files(env);
  if (!open_run_files(env, settings, RunMode::kRun, &files)) {
    return kExitStopped;  // the temporary files go with `files`
  }

  ConsoleProgress progress;
  PassPlan plan;
  plan.progress = &progress;
  if (files.use_list) {
    plan.lookup = [&files](std::string_view tag,
                           std::string_view* description) {
      return find_description(files.list, tag, description);
    };
  }
  // The all-areas pass hands over each record as it leaves it, so that
  // the records are read once.
  Derived derived;
  derived.with_squish = files.write_squish;
  bool every_record = settings.search_tag.empty();
  if (every_record) {
    plan.visit = [&derived](uint64_t, const uint8_t*, const AreaRecord& after) {
      derived.add(after);
    };
  }
  PassResult result = run_update_phase(settings, files.config, plan);
  bool clean = report_pass(settings, result);

  // The records reach the disk before an index that describes them; when
  // they may not have, the index and the list stay as they were.
  std::string err;
  if (files.config.sync(&err)) {
    bool complete = every_record && result.end == PassEnd::kDone;
    clean =
        rebuild_derived_files(settings, &files, &derived, complete) && clean;
  } else {
    say(kErrorWriting, settings.config_path, err);
    leave_squish_as_it_was(settings, &files);
    clean = false;
  }
  if (!files.config.close(&err)) {
    say(kErrorWriting, settings.config_path, err);
    clean = false;
  }
  return clean ? kExitSuccess : kExitProblem;
}

bool asks_for_help(const char* arg) {
  return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0 ||
         std::strcmp(arg, "-?") == 0;
}

int run_phases(int argc, const char* const* argv, platform::Env& env) {
  if (argc <= 1) {
    show_usage(true);
    return kExitStopped;
  }
  if (argc == 2 && asks_for_help(argv[1])) {
    show_usage(false);
    return kExitSuccess;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    say("korvane %s\n", kVersion);
    return kExitSuccess;
  }

  RunSettings settings;
  for (const std::string& arg : parse_arguments(argc, argv, &settings)) {
    say("\n?? %s not recognized\n", arg);
  }
  std::string refusal = check_settings(settings);
  if (!refusal.empty()) {
    say("%s", refusal);
    return kExitStopped;
  }
  if (settings.listing) {
    return run_listing(env, settings);
  }
  show_summary(settings);
  if (settings.preview) {
    return run_preview(env, settings);
  }
  if (!confirm_run()) {
    return kExitStopped;
  }
  return run_changes(env, settings);
}

}  // namespace

void say(const char* format, const std::string& a, const std::string& b) {
  std::fprintf(platform::out(), format, a.c_str(), b.c_str());
}

bool stop(const char* format, const std::string& a, const std::string& b) {
  say(format, a, b);
  return false;
}

bool report_pass(const RunSettings& s, const PassResult& result) {
  switch (result.end) {
    case PassEnd::kDone:
      return true;
    case PassEnd::kTagNotInConfig:
      say(kTagNotInConfig, s.search_tag, s.config_path);
      break;
    case PassEnd::kTagNotInList:
      say("\nUnable to locate tag %s in descriptions file %s\n", s.search_tag,
          s.list_path);
      break;
    case PassEnd::kReadError:
      say(kErrorReading, s.config_path, result.err);
      break;
    case PassEnd::kWriteError:
      say(kErrorWriting, s.config_path, result.err);
      break;
  }
  return false;
}

int run_korvane(int argc, const char* const* argv, platform::Env& env) {
  int status = run_phases(argc, argv, env);
  // A report that did not reach its reader is no clean run.  A run that
  // stopped before changing anything keeps saying so.
  std::FILE* out = platform::out();
  if ((std::fflush(out) != 0 || std::ferror(out)) && status == kExitSuccess) {
    status = kExitProblem;
  }
  return status;
}
