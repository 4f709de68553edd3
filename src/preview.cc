// The runs that change nothing: the preview (-n) and the listing (-l).
#include <cstdio>
#include <cstring>

#include "areas/changes.h"
#include "base/exit_status.h"
#include "base/text.h"
#include "desclist/desc_table.h"
#include "export/listing.h"
#include "export/squish_lines.h"
#include "platform/console.h"
#include "record/record_io.h"
#include "run_files.h"
#include "run_parts.h"

namespace {

// Counts of what a real run would leave behind.
struct Tally {
  // `areas` and the Squish counts grow in count(), `changed` and `report` in describe(), and the
  // two tag counts in run_preview()'s lookup.
  long areas = 0;
  long changed = 0;
  long found = 0;
  long not_found = 0;
  long echo = 0, net = 0, local = 0;  // Squish lines
  std::string report;                 // the changed areas, field by field

  // Takes a record as it would stand after the run. Each area of the file must pass here once,
  // since `areas` also gives the index's entry count and size.
  void count(const AreaRecord& after) {
    ++areas;
    SquishKinds kinds = squish_kinds(after);
    echo += kinds.echo;
    net += kinds.net;
    local += kinds.local;
  }

  // Compares the bytes as read with the record after the update. A record without field changes
  // adds nothing to the report and is not counted as changed.
  void describe(const uint8_t* bytes, const AreaRecord& after) {
    AreaRecord before;
    std::memcpy(before.bytes, bytes, kRecordSize);
    std::vector<FieldChange> changes = field_changes(before, after);
    if (changes.empty()) {
      return;
    }
    ++changed;
    std::string tag = shown(get_text(after, kTag));
    report += '\n';
    report += tag.empty() ? "(no tag)" : tag;
    report += " (area ";
    // The stored word is unsigned but shown as signed: 0xFFFF prints as -1.
    report += std::to_string(int16_t(get_u16(after, kAreaNumber)));
    report += ")\n";
    for (const FieldChange& c : changes) {
      report += "  ";
      report += c.field;
      report += ": " + c.before + " -> " + c.after + "\n";
    }
  }
};

// Swallows the progress of the pass; the preview prints its changes from the tally instead.
class Silent : public PassProgress {
  void start() override {}
  void area(std::string_view) override {}
  void found(std::string_view) override {}
};

}  // namespace

// Runs the update phase with writing off and takes its figures from the plan's callbacks. These
// capture locals by reference, so the locals must outlive the pass.
int run_preview(platform::Env& env, const RunSettings& s) {
  say("\n\nPreview: nothing will be written.\n");
  RunFiles files(env);
  if (!open_run_files(env, s, RunMode::kPreview, &files)) {
    return kExitStopped;
  }

  Tally tally;
  Silent silent;
  PassPlan plan;
  plan.progress = &silent;
  plan.write = false;
  if (files.use_list) {
    plan.lookup = [&](std::string_view tag, std::string_view* description) {
      bool found = find_description(files.list, tag, description);
      ++(found ? tally.found : tally.not_found);
      return found;
    };
  }
  bool every_record = s.search_tag.empty();
  bool visited = false;
  uint64_t visited_at = 0;
  AreaRecord visited_record;
  // Without a search tag, areas are counted as they are visited. With one, the visited record is
  // only kept with its offset, and the file is read again below to count them all.
  plan.visit = [&](uint64_t offset, const uint8_t* before,
                   const AreaRecord& after) {
    tally.describe(before, after);
    if (every_record) {
      tally.count(after);
    } else {
      visited = true;
      visited_at = offset;
      visited_record = after;
    }
  };
  PassResult result = run_update_phase(s, files.config, plan);
  // Printed before the result is looked at, so the changes found show even when the pass ended on
  // a read error.
  std::fputs(tally.report.c_str(), platform::out());
  bool clean = report_pass(s, result);
  if (result.end == PassEnd::kReadError) {
    return kExitProblem;
  }
  if (!every_record) {
    // The one area as it would be, every other as it stands.
    std::string err;
    if (!for_each_record(
            files.config,
            [&](uint64_t offset, const AreaRecord& record) {
              // Nothing was written, so the file still holds the old record at that offset; the
              // kept one takes its place in the counts. If none was visited, the file's own
              // records count.
              tally.count(visited && offset == visited_at ? visited_record
                                                          : record);
              return true;
            },
            &err)) {
      say(kErrorReading, s.config_path, err);
      return kExitProblem;
    }
  }

  std::FILE* out = platform::out();
  std::fprintf(out, "\n%ld of %ld areas would change.\n", tally.changed,
               tally.areas);
  if (files.use_list) {
    std::fprintf(out, "Descriptions list %s: %ld tags found, %ld not found.\n",
                 s.list_path.c_str(), tally.found, tally.not_found);
  }
  // One entry for each area: 35 areas give 35 * 22 = 770 bytes.
  std::fprintf(out, "Index %s would hold %ld entries (%ld bytes).\n",
               files.index_path.c_str(), tally.areas,
               tally.areas * long(kIndexEntrySize));
  if (files.write_squish) {
    std::fprintf(out,
                 "Squish list %s would hold %ld EchoArea, %ld NetArea and %ld "
                 "LocalArea lines.\n",
                 s.squish_path.c_str(), tally.echo, tally.net, tally.local);
  }
  // Short of a read error, a problem told by report_pass() changes only the exit status; the
  // totals above are printed all the same.
  return clean ? kExitSuccess : kExitProblem;
}

// Gathers the lines first and prints them once the reading is over, so a read error leaves no
// partial table. An empty file without a search tag gives the header alone, and success.
int run_listing(platform::Env& env, const RunSettings& s) {
  RunFiles files(env);
  if (!open_run_files(env, s, RunMode::kListing, &files)) {
    return kExitStopped;
  }
  std::string err;
  std::string lines;
  bool read = for_each_record(
      files.config,
      [&](uint64_t, const AreaRecord& record) {
        if (s.search_tag.empty()) {
          lines += listing_line(record);
          return true;
        }
        // Tags match whatever their case. True goes on to the next record.
        if (!equal_ignoring_case(s.search_tag, get_text(record, kTag))) {
          return true;
        }
        lines += listing_line(record);
        return false;  // the first area with the tag
      },
      &err);
  if (!read) {
    say(kErrorReading, s.config_path, err);
    return kExitProblem;
  }
  if (!s.search_tag.empty() && lines.empty()) {
    say(kTagNotInConfig, s.search_tag, s.config_path);
    return kExitProblem;
  }
  std::fputs((listing_header() + lines).c_str(), platform::out());
  return kExitSuccess;
}
