// What an update of a Squish list works on, inside export/: the old list's
// lines and the tool's lines, each matched to the other, and what the tool
// writes under each tag.  The reading and matching are in
// squish_match.cc, the writing in squish_update.cc.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "export/squish_list.h"
#include "export/squish_update.h"

namespace squish {

// The old lines of one key, in their order, and the next one to match.
struct Queue {
  std::vector<size_t> lines;
  size_t next = 0;
  long first_matched = -1;  // the first of them matched, by index
};

struct OldLine {
  std::string_view text;  // without its line end
  SquishLineParts parts;
  std::string key;  // keyword and upper-cased tag; empty for no tag
  long tool = -1;   // the tool's line it matched
};

struct ToolLine {
  const SquishArea* area;
  int keyword;
  std::string tag;  // as written: the area's, or the one taken
  long old = -1;    // the old line it matched
};

// What the tool writes under one tag.
struct Written {
  bool keywords[kSquishKeywordCount] = {false, false, false};
  std::string tag;
};

// A BadArea or DupeArea line: no area of its tag or path is added.
struct Barrier {
  const char* keyword;  // "BadArea" or "DupeArea"
  std::string tag;      // upper-cased
  std::string path;     // bare, upper-cased: the tag's word when no path
                        // follows it
  std::string file;     // the file it is in; empty for the list
  long line = 0;        // from 1
};

// An area line of a file the list includes, by its key.
struct Held {
  std::string file;  // the Include line's name for it
  long include = 0;  // the Include line's, from 1
  long line = 0;     // its own, in the file, from 1
};

// An area left out of the list, by its tag.
struct LeftOut {
  SquishLeftOut why;
  std::string tag;
};

// The old list and the tool's lines, as they are matched and written.
struct Lists {
  std::vector<OldLine> old;
  std::vector<ToolLine> tool;
  std::unordered_map<std::string, Queue> by_tag;      // the old lines by key
  std::unordered_map<std::string, Written> written;   // by upper-cased tag
  std::unordered_map<std::string, LeftOut> left_out;  // by upper-cased tag
  std::unordered_set<std::string> tags;  // every area's, upper-cased
  std::vector<Barrier> barriers;         // the list's, then the files'
  // The included files' area lines: by key_of(keyword, tag), and by
  // path_key(keyword, path).
  std::unordered_map<std::string, Held> held;
  SquishUpdate result;
};

// The key of a keyword and a tag (or a path): either case.
std::string key_of(int keyword, std::string_view text);
// A path as the tosser takes it: without one trailing '\' or '/'.
std::string_view bare_path(std::string_view path);
// The key of a keyword and a path, apart from those of tags.
std::string path_key(int keyword, std::string_view path);

// The BadArea and DupeArea lines of `lines`, in `file` ("" for the list).
void take_barriers(const std::vector<OldLine>& lines, const std::string& file,
                   Lists* l);
// The area lines of an included file's bytes, as held.
void take_included(const SquishIncluded& file, Lists* l);

// The lines of `head` (the list up to its first Ctrl-Z), each without its
// line end: LF, or CR LF.
std::vector<OldLine> read_lines(std::string_view head);
// The tool's lines of `areas`, and the areas left out, by tag.
void take_areas(const std::vector<SquishArea>& areas, Lists* l);
// The old lines of each keyword and tag, and the tool's lines matched to
// them in order.
void match_by_tag(Lists* l);
// The tool's lines for records without a tag that no old line of their
// keyword and default tag is left for take an old line of the same path
// whose tag is no area's.
void match_by_path(Lists* l);
// Fills `written` once the lines are matched.
void note_what_is_written(Lists* l);

}  // namespace squish
