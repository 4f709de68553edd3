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

// A list as a format makes it.
struct AreaListMade {
  std::string bytes;               // the new list
  AreaListCounts counts;           // of an existing list's lines
  std::vector<std::string> notes;  // what the operator is told of the old
                                   // list's lines, each without a line end
};

// The bytes of a file that a list names (a file it includes: a name
// relative to the list's folder, or a whole path), read by the run before
// the prompt; nullopt when it cannot be read.
using ReadListFile =
    std::function<std::optional<std::string>(const std::string& name)>;

// What a format takes from the records for its list, a record at a time in
// the records' order, and what it makes of them.
class ListAreas {
 public:
  virtual ~ListAreas() = default;
  virtual void add(const uint8_t* record) = 0;
  // Why the list cannot be written for these records, found before the
  // prompt; none when it can.
  virtual Problem refusal() const = 0;
  // The list for these areas, made from the old list's bytes, or a new one
  // when there is none (nullopt).  Its notes name the list `name` as typed,
  // and its texts from the files go through `show`; a file the old list
  // names is read through `read`.
  virtual AreaListMade make(std::optional<std::string_view> old,
                            std::string_view name, ShowText show,
                            const ReadListFile& read) const = 0;
  // The sentences of the tags that two or more areas' lines carry, in the
  // records' order, each without a line end.
  virtual std::vector<std::string> shared_tags(ShowText show) const = 0;
};

struct AreaListFormat {
  AreaListOption option;  // its option and names, for the command line
  char comment;           // what starts a comment: ';'
  const char* line_end;   // what ends each line it writes: "\r\n"
  // Whether `line` of an existing file (without its line end) may stand in
  // such a list: the run refuses a file that holds anything else.
  bool (*is_list_line)(std::string_view line);
  // What `bytes` holds, for the preview and the count: "4 EchoArea, 1
  // NetArea and 2 LocalArea lines".
  std::string (*describe)(std::string_view bytes);
  // A new taker of the areas, for the further options given.
  std::unique_ptr<ListAreas> (*take_areas)(
      const std::vector<FurtherValue>& further);
};

// The formats, in the order of the summary and the count.
extern const AreaListFormat* const kAreaListFormats[];
extern const size_t kAreaListFormatCount;

// The rows' options, for the command line.
std::vector<AreaListOption> area_list_options();
