// The area lists given (-s and the other formats' options), one object
// each, and the whole life of their files: named and checked before the
// prompt, made from the records, put in place after the pass, and what the
// report says of them.  The format is the row's business (export/
// area_list.h); nothing here names one.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/problem.h"
#include "base/settings.h"
#include "export/area_list.h"
#include "free_space.h"
#include "named_file.h"
#include "output_file.h"
#include "platform/byte_file.h"
#include "platform/env.h"

class Writer;

struct AreaList {
  AreaList(platform::Env& env, const AreaListFormat& format,
           const std::string& path, const std::vector<FurtherValue>& further);

  platform::Env& env;
  const AreaListFormat& format;
  OutputFile output;  // its path as typed, where it goes, its replacement
  // Its bytes before the run, whole, for its format to update; none when
  // there was no such file.
  std::optional<std::string> old;
  // For an undo that puts back the list's backup of the same run: where that
  // is and its name (set as the backups are placed), and its bytes, which
  // the list is updated from instead of its own.
  const platform::Place* base_place = nullptr;
  std::string base_path;
  std::optional<std::string> base;
  // The old file as it was read: its identity, size and time, for a format
  // that looks again before its file is replaced.
  platform::FileStatus old_status;
  // The configuration file's folder after its links, as a whole path: where
  // the format's paths without a drive lead.
  std::string board_folder;
  // The files it names (those it includes), by name as it writes them,
  // read before the prompt: their bytes, or nullopt where unreadable.
  std::map<std::string, std::optional<std::string>> named_files;
  // What it takes from the records it is made of (for an undo, the
  // backup's), and for an undo, from the file's as they are before it.
  std::unique_ptr<ListAreas> areas;
  std::unique_ptr<ListAreas> areas_now;
  // The list made before the prompt: what it takes from the records (the
  // tags, the paths, the kinds of the areas) the run never changes, and an
  // existing list is updated in place, not replaced.
  AreaListMade made;
  // The space it takes: for an undo, the larger of the lists the backup's
  // records and the file's give, as an undo stopped part way writes the
  // list of the records as they stand.
  uint64_t space = 0;
  // After the pass: the list there already held the bytes made, and was
  // left as it is.
  bool already = false;
  // Its areas are taken again from the records as a pass leaves them, for
  // it to be made again.
  bool retaken = false;

  bool existed() const { return old.has_value(); }
};

using AreaLists = std::vector<std::unique_ptr<AreaList>>;

// One list for each format given a file, in the formats' order.
AreaLists given_area_lists(platform::Env& env, const RunSettings& settings);

// Hands `record` to each list's taker of areas.
void take_areas(AreaLists& lists, const uint8_t* record);

// For an undo, before the backup's records are taken: what the lists took
// so far is the file's.
void take_backup_areas(AreaLists& lists, const RunSettings& settings);

// Finds where each list is to go, and adds its role for the same-file
// check; a list whose folder is missing is refused once the records are
// taken (make_area_lists).
Problem place_area_lists(platform::Env& env, AreaLists& lists,
                         std::vector<FileRole>* roles);

// Once the lists are placed and the records taken, before the prompt: each
// list is found where it is to go, an existing one read whole and checked
// to hold only the lines of its format and comments (a list pointed at the
// tosser's own configuration must not be touched), the records checked
// with the format, and the list made and its space known.  Notes name the
// list as `show_name` shows its name, with the texts from the files shown
// by `show`.
Problem make_area_lists(platform::Env& env, bool undo, ShowText show_name,
                        ShowText show, const platform::Place& config,
                        AreaLists& lists);

// Each list's temporary file and its space; a new list takes the
// configuration file's mode (`config`) alone, as its tags and paths are
// the board's.
Problem make_area_list_space(bool run, platform::Env& env,
                             const platform::FileStatus& config,
                             SpaceClaims* claims, AreaLists& lists);

// Makes the lists again from the records as they stand in `config`, read a
// batch at a time into `batch`, from their old bytes: after an update's pass
// that did not go through every record, and an undo stopped part way.
// Fails with the system's reason when reading failed.
//
// An update's pass makes the lists whose lines take fields the run sets
// (their format's lines_take_owned_fields) again from the records as it
// leaves them: restart_area_lists() before the pass, take_areas_again() for
// each record the pass is done with, make_area_lists_again() after it.
// The others stay as made before the prompt.
void restart_area_lists(const RunSettings& settings, AreaLists& lists);
void take_areas_again(AreaLists& lists, const uint8_t* record);
void make_area_lists_again(ShowText show_name, ShowText show, AreaLists& lists);
Problem remake_area_lists(platform::ByteFile& config,
                          std::vector<uint8_t>& batch,
                          const RunSettings& settings, ShowText show_name,
                          ShowText show, AreaLists& lists);

// Replaces each list through `writer` with the bytes made, and returns the
// first problem; a list not replaced is left exactly as it was.  A list
// whose bytes are already those made is left as it is, not touched
// (list->already): its temporary file goes.
Problem replace_area_lists(AreaLists& lists, Writer* writer);

// Leaves the lists not yet replaced as they were, and returns what is to be
// said of each.
std::vector<Problem> leave_area_lists(AreaLists& lists);

// Each list's noun as the count names it ("Squish list"), in their order.
std::vector<std::string> area_list_nouns(const AreaLists& lists);

// The lists put in place (or, in a preview, that would be), and those left
// as they are since they already held the bytes made, for the count.
std::vector<const AreaList*> written_area_lists(const AreaLists& lists,
                                                const Writer& writer);
