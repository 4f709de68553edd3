// What every area-list format shares: its row, the areas it takes from the
// records, and the list it makes.  The run works through these alone and
// names no format; a format is a file of its own (export/squish_list.h is
// the Squish list's) with its row, and a line in kAreaListFormats.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/area_lists.h"
#include "base/problem.h"
#include "export/listing.h"

// What became of an existing list's lines.
struct AreaListCounts {
  long updated = 0;                  // matched lines rewritten in place
  long updated_with_words_kept = 0;  // of those, lines that kept old words
  long already = 0;                  // matched lines left byte for byte
  long added = 0;                    // the tool's lines after the last line
  long kept = 0;                     // old area lines that matched nothing
  long commented_out = 0;            // lines of areas left out of the list
};

// Why a record gets no line in any list: left out of the lists by its
// flag, or without a message base path (a Hudson area, or an empty
// record), which no tosser takes.
enum class AreaLeftOut { kNo, kByFlag, kNoPath };
AreaLeftOut area_left_out(const uint8_t* record);

// A list as a format makes it.
struct AreaListMade {
  std::string bytes;               // the new list
  AreaListCounts counts;           // of an existing list's lines
  std::vector<std::string> notes;  // what the operator is told of the old
                                   // list's lines, each without a line end
};

// What a format may ask of the disk while it makes its list: the names in
// a folder, a file's bytes, where the board is.
class ListDisk {
 public:
  virtual ~ListDisk() = default;
  // The configuration file's folder, after its links, as a whole path with
  // '/' between names: "/srv/lora/c/LORA", "C:/LORA".
  virtual std::string board_folder() const = 0;
  // The names in the folder `path`; nullopt when it is no folder the run
  // can read.
  virtual std::optional<std::vector<std::string>> names_in(
      const std::string& path) const = 0;
  // The bytes of the file `path` (a name relative to the list's folder, or
  // a whole path); nullopt when it cannot be read.
  virtual std::optional<std::string> read(const std::string& path) const = 0;
  // Whether the system finds a file by its name in any case (Windows).
  virtual bool names_in_any_case() const = 0;
};

// What a format takes from the records for its list, a record at a time in
// the records' order, and what it makes of them.
class ListAreas {
 public:
  virtual ~ListAreas() = default;
  virtual void add(const uint8_t* record) = 0;
  // Why the list cannot be written for these records over the old list's
  // bytes (nullopt for none), found before the prompt; none when it can.
  // Its message names the list `name` as typed, and its texts from the
  // files go through `show`.
  virtual Problem refusal(std::optional<std::string_view> old,
                          std::string_view name, ShowText show) const = 0;
  // The list for these areas, made from the old list's bytes, or a new one
  // when there is none (nullopt).  Its notes name the list `name` as typed,
  // and its texts from the files go through `show`; a file the old list
  // names is read through `read`.
  virtual AreaListMade make(std::optional<std::string_view> old,
                            std::string_view name, ShowText show,
                            const ListDisk& disk) const = 0;
  // The sentences of the tags that two or more areas' lines carry, in the
  // records' order, each without a line end.
  virtual std::vector<std::string> shared_tags(ShowText show) const = 0;
};

struct AreaListFormat {
  AreaListOption option;  // its option and names, for the command line
  // Whether `line` of an existing file (without its line end) may stand in
  // such a list: the run refuses a file that holds anything else.
  bool (*is_list_line)(std::string_view line);
  // What `bytes` holds, for the preview and the count: "4 EchoArea, 1
  // NetArea and 2 LocalArea lines".
  std::string (*describe)(std::string_view bytes);
  // A new taker of the areas, for the further options given.
  std::unique_ptr<ListAreas> (*take_areas)(
      const std::vector<FurtherValue>& further);
  // Whether the file is looked at again right before it is replaced, and
  // left as it is when its identity, size or time changed since it was
  // read: a file another program may write while the run waits.
  bool checked_before_replacing = false;
  // Whether its lines take a field the run sets (a description, a maximum
  // age...): such a list is made again from the records as the pass leaves
  // them.  A list whose lines take only what the run never changes (the
  // tags, the paths, the kinds of the areas) stays as made before the
  // prompt.
  bool lines_take_owned_fields = false;
};

// The formats, in the order of the summary and the count.
extern const AreaListFormat* const kAreaListFormats[];
extern const size_t kAreaListFormatCount;

// The rows' options, for the command line.
std::vector<AreaListOption> area_list_options();
