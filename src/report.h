// Everything the run shows: its messages, its dialogue with the operator,
// its progress and what the preview and the listing print.  The one room
// that prints; the driver (run.cc) tells it what happened.
//
// Diagnostics (every refusal and every problem) go to standard error,
// after standard output is flushed so that a terminal shows both in their
// order; everything else goes to standard output.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "area_lists.h"
#include "areas/changes.h"
#include "backups.h"
#include "base/problem.h"
#include "base/settings.h"
#include "descriptions.h"
#include "export/area_list.h"
#include "export/index_entry.h"
#include "index_file.h"

namespace report {

// A refusal or a problem, as its message.
void problem(const Problem& p);

// The usage screen and its examples, with a pause for a key in between.
void usage(bool pause);
void version();

// The banner and the summary.
void summary(const RunSettings& settings, const std::string& config_found = "");
// The summary's last line, once the files are checked: with -b, the
// backups the run writes and the older ones it renames; with --undo, the
// backup put back, and a warning when it holds another number of areas
// than the file.
void backups_line(const Backups& backups);
void undo_line(const RunSettings& settings, const Backups& backups,
               size_t areas_now, size_t areas_back);

// Asks "Okay to continue? "; true when the answer is Y or y.  Any other
// answer, or the end of input, prints "Operation aborted."; a held signal
// meanwhile prints nothing.
bool confirm();

// A descriptions list taken as UTF-8 and converted.
void list_converted(const std::string& path, long marked);

// A text of the board's files made ready for this console: shown (a tab
// as a space, every other control byte as "?"), and turned from the
// board's code page into UTF-8 where the console speaks it (elsewhere 0x80
// to 0x9F, which an 8-bit terminal takes as controls, as "?" too).
std::string for_console(std::string_view text);

// A name or a typed value made ready for this console: the system's bytes,
// not the board's code page, so only the control bytes are changed (a tab
// as a space, the others as "?"), and what a terminal takes for a control
// beyond them: where the console speaks UTF-8, a byte that is no part of a
// well-formed sequence and the characters U+0080 to U+009F; elsewhere the
// bytes 0x80 to 0x9F.  Each is shown as "?".
std::string name_for_console(std::string_view text);

// The all-areas pass as it goes: each tag on a line the next one
// overwrites, on a terminal only, and a found description after an arrow,
// marked "(kept)" when the record keeps its own.
void progress_start();
void progress_area(std::string_view tag);
void progress_found(std::string_view tag, std::string_view description,
                    bool kept);
// "Writing Index. . .", the area lists' names, and " Done.".
void writing_index(const AreaLists& lists);
void done();

// What updating an existing area list in place found, before the prompt:
// each note on standard error.
void area_list_notes(const AreaList& list);
// Tags that two or more areas' lines carry, as the areas' format finds
// them.
void shared_tags(const ListAreas& areas);

// What an area list holds, or what became of an existing one's lines, as
// the preview ("would") and the run say it: "Squish list SQUISH.CFG would
// have 5 lines updated in place (2 with words kept), 2 added, 1 kept as it
// was."
std::string area_list_sentence(const AreaList& list, bool would);

// The preview.
void preview_notice();
// Shows an area whose fields would change; false when none would.
bool preview_change(const uint8_t* before, const uint8_t* after);
// Shows an area an undo would change back: its record now (null when the
// file has no such area) and the backup's (null when the backup has none).
void preview_change_back(const uint8_t* now, const uint8_t* back);

// Whether the count tells what a preview would do, or what a run did.
enum class Tense { kWould, kDid };

// What a run did, or a preview would do, for its count at the end.
struct Counts {
  long areas = 0;           // the whole records
  long stopped_after = -1;  // a pass a signal stopped: the areas it had
                            // gone through; else -1
  long changed = 0;         // the areas whose fields changed
  const uint8_t* one_area = nullptr;  // -a: that area, as the pass left it
  // The areas where a filled field kept out a value asked (-f not given),
  // and for each row of the owned fields how many; for -a, the area's rows
  // (null without -a).
  long kept_areas = 0;
  const long* kept_by_row = nullptr;
  const bool* one_area_kept = nullptr;
  // With lists, what each one described.
  const DescriptionLists* descriptions = nullptr;
  // The files put in place (or that would be); a file that is not has no
  // sentence.
  IndexFigures index;
  std::vector<const AreaList*> area_lists_written;
  // The backups kept (in a run, those the run put in place); with --undo,
  // the areas are those of the file and of the backup, and they change back.
  const Backups* backups = nullptr;
};

// The count at the end of a preview, and after a run's " Done.": one text,
// in the tense asked.
void counts(Tense tense, const RunSettings& settings, const Counts& counts);

// After a listing, on standard error: the index is missing (`now` null), or
// does not describe the records; nothing when it does.
void index_notice(const std::string& index_path, const IndexComparison* now);

// The listing: its header and lines.
void listing(const std::string& lines);

// Whether a reader of standard output that goes away (a broken pipe) ends
// the process at once, by SIGPIPE, as `ls | head -1` ends: so it is for all
// that changes nothing, the usage screen, a preview and a listing; a run
// that changes files goes on to its end instead.  On from the start.
void end_when_reader_goes(bool on);

// The system's reason when anything written to standard output was lost,
// else "".  Flushes standard output first.
std::string output_lost();

}  // namespace report
