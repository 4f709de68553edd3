// An existing Squish area list brought up to date with the records in
// place, instead of being replaced by the lines the records give.
//
// The tool owns, in each area's line, the keyword, the tag, the message
// base path and the storage options (-$, -f, -t<n>).  Everything else an
// operator wrote is kept where it stands: the words after the path (the
// area's options and the nodes it is linked to), comments, blank lines,
// and the lines of areas the board does not carry.
//
// How the old list is read.  The tosser stops reading at a Ctrl-Z, so the
// list is its bytes up to the first one.  Lines end at LF, with or without
// a CR before it.  A line's comment is everything from its first ';' on;
// its words are split at spaces and tabs before that.  An area line is one
// whose first word is EchoArea, NetArea or LocalArea in either case; its
// second word is its tag and its third its path.
//
// How the lines are matched.  An old area line and one of the tool's lines
// match when their keywords are the same and their tags are the same in
// either case; several of each with the same pair match in order.  A line
// of the tool's for a record without a tag ("Area_<number>") that no old
// line of its keyword and tag is left for matches the first old line not
// yet matched of the same keyword whose path is the same and whose tag is
// no area's, and takes that line's tag: "NetArea NETMAIL MSG\NET\" keeps
// its name.  Paths compare ignoring case and one trailing '\' or '/', as
// the tosser strips it.  Two areas of one keyword and tag, one of them
// without a tag of its own ("Area_1" twice, or "Area_1" and AREA_1), are
// told apart by their order alone: after one took an old line's name, the
// next update may give its line to the other.
//
// What each line becomes.
// - A matched line gets the tool's keyword, tag, path and "-$" as a new
//   line has them (the keyword spelt as the tool spells it, the tag
//   upper-cased, the taken one too), then the old line's other words in
//   their order, one space between, then the blanks before its comment
//   and the comment as they were.  Of the old words, a bare -$, -f and
//   -t<n> (after '-' or '/', either case) are dropped; -$m<n>, -$s<n> and
//   -$d<n> are kept for a Squish area and otherwise dropped with a note.
//   A matched line whose words already say this (keyword and tag in either
//   case, the path as the paths compare) is left byte for byte.
// - An old area line that matches nothing stays as it was, unless its tag
//   is that of an area the board leaves out of the list (or that has no
//   message base path): such a line is commented out ("; " before it).
//   One whose tag the tool writes under other keywords only, or that
//   repeats the keyword and tag of a matched line, is kept and named in a
//   note.
// - Blank lines, comment lines and any other line stay as they are.
// - The tool's lines that match nothing follow the last line, in the
//   records' order.
// Every line written ends in CR LF.  A Ctrl-Z that closes the old file,
// with nothing but blanks and line ends after it, is dropped; one with
// more after it stays, with what follows it, after the lines added, so
// that the tosser reads the added lines and still not what it never read.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/area_list.h"
#include "export/listing.h"
#include "export/squish_list.h"

// What became of the lines.
using SquishCounts = AreaListCounts;

enum class SquishNoteKind {
  kWordDropped,   // a Squish limit dropped from an area stored as *.MSG
  kCommentedOut,  // the line of an area left out of the list
  kKindChanged,   // kept: the tool writes its tag under other keywords
  kRepeated,      // kept: the tosser reads it with a matched line as one
  kAfterCtrlZ,    // the tosser stops at a Ctrl-Z; what follows is kept
  kNoTagOrPath,   // kept: an area line the tosser refuses, for it lacks a
                  // tag or a path
  kAddedOnPath,   // a line added on the path of an old line kept, of
                  // another area: the tosser would keep both in one base
  kNotAdded,      // an area's line not added: its tag or path is that of
                  // the tosser's BadArea or DupeArea
  kIncluded,      // an area's line not added: a file the list includes
                  // holds it
  kNotIncluded,   // a file an Include line names could not be read
};

struct SquishNote {
  SquishNoteKind kind = SquishNoteKind::kWordDropped;
  long line = 0;     // the old list's line, from 1
  int keyword = -1;  // the old line's keyword
  std::string tag;   // the old line's tag as written
  std::string word;  // kWordDropped: the word as written
  std::string area;  // the area's tag as the line carries it or the
                     // tool writes it
  SquishLeftOut left_out = SquishLeftOut::kNo;  // kCommentedOut: why
  // kKindChanged: the keywords the tool writes the tag under.
  bool keywords[kSquishKeywordCount] = {false, false, false};
  long other_line = 0;  // kRepeated: the first matched line of the tag
  std::string path;     // kRepeated: the last line's path, which the
                        // tosser takes; kAddedOnPath, kNotAdded: the
                        // added line's
  // The file the line is in when it is not the list: kNotAdded, a file the
  // list includes; kIncluded, kNotIncluded: the file the Include line
  // names (then `line` is the Include line's, `other_line` the area's in
  // the file).
  std::string file;
  bool by_path = false;  // kNotAdded: the path is the same, not the tag
};

struct SquishUpdate {
  std::string bytes;              // the new list
  std::vector<SquishNote> notes;  // in the order of the old list's lines
  SquishCounts counts;
};

// A file that an Include line of the list names: its area lines count as
// the list's for what is added, and are never written.
struct SquishIncluded {
  long line = 0;                     // the Include line's, from 1
  std::string name;                  // as the line writes it
  std::optional<std::string> bytes;  // nullopt: it could not be read
};
// The files the Include lines of `old` name, in their order, unread.
std::vector<SquishIncluded> squish_includes(std::string_view old);

// The list for `areas` (every record's, in the records' order), made from
// the old list's bytes, or as a new list when there is none (nullopt): then
// it is the lines of append_squish_area_lines, record by record.  The
// files `included` are those the old list's Include lines name.
//
// Of the tosser's own lines, two kinds count for the areas: a BadArea or
// DupeArea line (the keyword, a tag and a path) is never matched, changed
// or commented out, and an area whose tag or path is its own gets no line
// added; an area that a file included already holds (by keyword and tag,
// or for an area without a tag by keyword and path) gets none either.
// Each is named in a note.  The lines added follow the last area line
// (EchoArea, NetArea, LocalArea, BadArea or DupeArea), or the end.
SquishUpdate update_squish_list(
    std::optional<std::string_view> old, const std::vector<SquishArea>& areas,
    const std::vector<SquishIncluded>& included = {});

// A note as the operator reads it, without a line end:
// "SQUISH.CFG line 4: -$m500 dropped: LORA is stored as *.MSG.", or of a
// line added (kAddedOnPath): "SQUISH.CFG: Area_2 (MSG\SYSOP\) is added on
// the path of line 5 (SYSOP_LOCAL); ...".
// `list_name` is the list's name as typed; the texts from the files go
// through `show`.
std::string squish_note_text(const SquishNote& note, std::string_view list_name,
                             ShowText show);

// A tag that two or more areas' EchoArea (or NetArea) lines carry: the
// tosser reads those lines as one area, and -a finds the first area only.
struct SquishSharedTag {
  std::string tag;                   // as the first area's line carries it
  std::vector<std::string> numbers;  // the areas' numbers, in record order
  std::string path;                  // the last area's path
};
// Every such tag of `areas`, in the records' order.  Areas left out of the
// list give no line, and areas without a tag none that -a could find:
// neither counts.
std::vector<SquishSharedTag> squish_shared_tags(
    const std::vector<SquishArea>& areas);
// "Tag LORA is carried by areas 1 and 3: -a changes area 1 only; the
// tosser reads their lines as one area stored in MSG\LORA2 (the last
// line's path)."
std::string squish_shared_tag_text(const SquishSharedTag& shared,
                                   ShowText show);
