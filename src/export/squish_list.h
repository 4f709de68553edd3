// The Squish area list (-s), its row of the area-list formats and its
// lines.
//
// One "EchoArea", "NetArea" or "LocalArea" line per area kind of a record:
// the keyword, the tag, the message base path and, for a Squish base, "-$".
// A record gets none when it is left out or has no message base path, else
// an EchoArea line, a NetArea line, both, or a LocalArea line, with CR LF
// line ends.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "export/area_list.h"

// The Squish list's row of the area-list formats.
extern const AreaListFormat kSquishFormat;

// The keywords, in this order everywhere: kSquishKeywords[kSquishEcho] ...
constexpr int kSquishEcho = 0;
constexpr int kSquishNet = 1;
constexpr int kSquishLocal = 2;
constexpr int kSquishKeywordCount = 3;
extern const char* const kSquishKeywords[kSquishKeywordCount];

// Why a record gets no line.
using SquishLeftOut = AreaLeftOut;

// What the list takes from one record.
struct SquishArea {
  std::string tag;      // as written: upper-cased, or "Area_<number>"
  bool tagged = false;  // false when `tag` is the "Area_<number>" one
  std::string number;   // the area number as the board reads it, signed
  std::string path;     // the message base path, upper-cased
  bool keywords[kSquishKeywordCount] = {false, false, false};
  bool squish = false;  // a Squish base: "-$"
  SquishLeftOut left_out = SquishLeftOut::kNo;
};
SquishArea squish_area(const uint8_t* record);

// The line of `area` under `keyword`, without its line end.
std::string squish_line(const SquishArea& area, int keyword);
void append_squish_area_lines(const SquishArea& area, std::string* text);
void append_squish_lines(const uint8_t* record, std::string* text);

// A line of a Squish list, without its line end, as the tosser reads it:
// its comment is everything from its first ';' on, and the words before it
// are split at spaces and tabs (and at a Ctrl-Z, which the check of an
// existing list has always taken as a blank).
struct SquishLineParts {
  std::vector<std::string_view> words;
  std::string_view gap;      // the blanks between the last word and comment
  std::string_view comment;  // from the first ';' on; empty when none
  int keyword = -1;          // of words[0], in either case; -1 for none
};
SquishLineParts split_squish_line(std::string_view line);

// The tosser's own keywords beside the area keywords, as it spells them: a
// line of an existing list whose first word is one of them, in either case,
// is the tosser's and is kept as it is.
extern const char* const kSquishTosserKeywords[];
extern const size_t kSquishTosserKeywordCount;

// Whether the first word of `parts` is `keyword`, in either case.
bool first_word_is(const SquishLineParts& parts, const char* keyword);

// A line an existing list may hold: a blank line, a comment, an area line
// (its first word one of the keywords in either case) that is not another
// tosser's (none of its words "-b" before Squish, Jam or Msg, nor "-d"
// before a quoted text), or a line whose first word is one of the tosser's
// own keywords.  A line that holds a NUL is none of these.
bool is_squish_line(std::string_view line);
std::string describe_squish_list(std::string_view text);
