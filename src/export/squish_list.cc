/*
 * Turns area records into a Squish area list and recognises the lines of an existing one. A
 * SquishAreas object collects one SquishArea per record, so the records must be added before
 * make() or shared_tags() is called; make() reads the included files and leaves the merging to
 * update_squish_list. The line functions work in two directions: squish_line writes a line from a
 * SquishArea, while split_squish_line cuts a line into words for the checks and the description.
 * kSquishFormat hands these to the area-list code.
 */
#include "export/squish_list.h"

#include <iterator>

#include "base/text.h"
#include "export/squish_update.h"
#include "record/coding.h"

// Indexed by kSquishEcho, kSquishNet and kSquishLocal, as are the keyword flags of a SquishArea.
// The order is also the order in which a record's lines are written.
const char* const kSquishKeywords[kSquishKeywordCount] = {"EchoArea", "NetArea",
                                                          "LocalArea"};

// Compared as whole words. Leaving a keyword out makes is_squish_line refuse a list line that
// starts with it.
const char* const kSquishTosserKeywords[] = {
    "Address",
    "AddMode",
    "AddToSeen",
    "App",
    "Application",
    "ArcmailAttach",
    "AreasBBS",
    "BadArea",
    "BatchUnarc",
    "BinkPoint",
    "Buffers",
    "BusyFlags",
    "CheckZones",
    "Compress",
    "DefaultPacker",
    "DupeArea",
    "DupeCheck",
    "DupeLongHeader",
    "Duplicates",
    "Feature",
    "Feature32",
    "ForwardFrom",
    "ForwardTo",
    "GateRoute",
    "Include",
    "KillBlank",
    "KillDupes",
    "KillInTransit",
    "KillInTransitFile",
    "LinkMsgid",
    "LogFile",
    "LogLevel",
    "MaxArchive",
    "MaxAttach",
    "MaxMsgs",
    "MaxPkt",
    "NetFile",
    "NoSoundex",
    "NoStomp",
    "Nuke",
    "OldArcmailExts",
    "Origin",
    "Outbound",
    "Pack",
    "Password",
    "PointNet",
    "QuietArc",
    "Remap",
    "Routing",
    "SaveControlInfo",
    "Secure",
    "Statistics",
    "StripAttributes",
    "Swap",
    "TinySeenbys",
    "TossBadMsgs",
    "Track",
    "ZoneGate",
};
// Counted here, where the array's size is known; the header declares it without one.
const size_t kSquishTosserKeywordCount = std::size(kSquishTosserKeywords);

namespace {

// A carriage return is not among the blanks, so one left on a line becomes part of a word or of
// the comment.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\x1a'; }

// What the Squish list takes from the records: each one's SquishArea.
class SquishAreas : public ListAreas {
 public:
  void add(const uint8_t* record) override {
    areas_.push_back(squish_area(record));
  }
  Problem refusal(std::optional<std::string_view>, std::string_view,
                  ShowText) const override {
    return {};
  }
  AreaListMade make(std::optional<std::string_view> old, std::string_view name,
                    ShowText show, const ListDisk& disk) const override {
    std::vector<SquishIncluded> included;
    // Without an old list there are no includes to follow. The empty optional is still passed on,
    // which keeps a missing list distinct from an empty one.
    if (old) {
      included = squish_includes(*old);
    }
    for (SquishIncluded& file : included) {
      file.bytes = disk.read(file.name);
    }
    SquishUpdate update = update_squish_list(old, areas_, included);
    AreaListMade made;
    made.bytes = std::move(update.bytes);
    made.counts = update.counts;
    for (const SquishNote& note : update.notes) {
      made.notes.push_back(squish_note_text(note, name, show));
    }
    return made;
  }
  std::vector<std::string> shared_tags(ShowText show) const override {
    std::vector<std::string> texts;
    for (const SquishSharedTag& tag : squish_shared_tags(areas_)) {
      texts.push_back(squish_shared_tag_text(tag, show));
    }
    return texts;
  }

 private:
  std::vector<SquishArea> areas_;
};

std::unique_ptr<ListAreas> take_squish_areas(const std::vector<FurtherValue>&) {
  return std::make_unique<SquishAreas>();
}

}  // namespace

// The values are matched to the members of AreaListFormat by position, so their order must follow
// its declaration.
const AreaListFormat kSquishFormat = {
    {"-s",
     "  Squish.Cfg (-s)",
     "Squish area list",
     "Squish list",
     {},
     nullptr,
     true},
    is_squish_line,
    describe_squish_list,
    take_squish_areas,
    false,
    false,
};

SquishArea squish_area(const uint8_t* r) {
  SquishArea area;
  std::string_view tag = decode_text(r, kTag);
  area.number = signed_text(r, kAreaNumber);
  area.tagged = !tag.empty();
  // An untagged record numbered 12 becomes "Area_12". This default keeps its small letters while
  // real tags are upper-cased, so code that looks tags up has to upper-case it first.
  area.tag = area.tagged ? upper_cased(tag) : "Area_" + area.number;
  area.path = upper_cased(decode_text(r, kBasePath));
  uint8_t kind = decode_u8(r, kAreaAttributes);
  area.keywords[kSquishEcho] = kind & kAreaEchomail;
  area.keywords[kSquishNet] = kind & kAreaNetmail;
  // Local means that neither bit is set, so a record has at least one keyword, and local is never
  // combined with another. With both bits set it has two, and gets two lines.
  area.keywords[kSquishLocal] = !(kind & (kAreaEchomail | kAreaNetmail));
  area.squish = kind & kAreaSquish;
  // An area without a message base path gets no line: the tosser refuses
  // a line without a path, on every start, and could not toss into such an
  // area anyway.
  area.left_out = area_left_out(r);
  return area;
}

// The keyword, the tag, the path and the option; a line without the
// option ends in a space, as the list has always been written.
std::string squish_line(const SquishArea& area, int keyword) {
  return std::string(kSquishKeywords[keyword]) + " " + area.tag + " " +
         area.path + " " + (area.squish ? "-$" : "");
}

void append_squish_area_lines(const SquishArea& area, std::string* text) {
  if (area.left_out != SquishLeftOut::kNo) {
    return;
  }
  for (int k = 0; k < kSquishKeywordCount; ++k) {
    if (area.keywords[k]) {
      text->append(squish_line(area, k));
      text->append("\r\n");
    }
  }
}

void append_squish_lines(const uint8_t* r, std::string* text) {
  append_squish_area_lines(squish_area(r), text);
}

// The parts are views into `line` and are valid only as long as its bytes are. For "EchoArea NEWS
// C:\NEWS  ;old" the words are the first three, the gap is two blanks, the comment is ";old" and
// the keyword is 0.
SquishLineParts split_squish_line(std::string_view line) {
  SquishLineParts parts;
  size_t semicolon = line.find(';');
  std::string_view words = line.substr(0, semicolon);
  if (semicolon != std::string_view::npos) {
    parts.comment = line.substr(semicolon);
  }
  size_t at = 0;
  // Stays 0 when there is no word, so the gap is then everything before the comment.
  size_t last_end = 0;
  while (at < words.size()) {
    if (is_blank(words[at])) {
      ++at;
      continue;
    }
    size_t end = at;
    while (end < words.size() && !is_blank(words[end])) {
      ++end;
    }
    parts.words.push_back(words.substr(at, end - at));
    last_end = end;
    at = end;
  }
  parts.gap = words.substr(last_end);
  if (!parts.words.empty()) {
    for (int k = 0; k < kSquishKeywordCount; ++k) {
      if (equal_ignoring_case(parts.words[0], kSquishKeywords[k])) {
        parts.keyword = k;
      }
    }
  }
  return parts;
}

bool first_word_is(const SquishLineParts& parts, const char* keyword) {
  return !parts.words.empty() && equal_ignoring_case(parts.words[0], keyword);
}

namespace {

// Whether an area line's words are another tosser's: a message base type
// ("-b Squish") or a quoted description ("-d \"...\"").
bool another_tossers(const SquishLineParts& parts) {
  const std::vector<std::string_view>& w = parts.words;
  // Starts after the area keyword and stops one short of the end, so that w[k + 1] exists. Adding
  // to k rather than subtracting from the size keeps an empty list from wrapping.
  for (size_t k = 1; k + 1 < w.size(); ++k) {
    if (equal_ignoring_case(w[k], "-b") &&
        (equal_ignoring_case(w[k + 1], "Squish") ||
         equal_ignoring_case(w[k + 1], "Jam") ||
         equal_ignoring_case(w[k + 1], "Msg"))) {
      return true;
    }
    // Reading the first character needs no length check, as split_squish_line never yields an
    // empty word.
    if (equal_ignoring_case(w[k], "-d") && w[k + 1][0] == '"') {
      return true;
    }
  }
  return false;
}

}  // namespace

bool is_squish_line(std::string_view line) {
  // Tested on the whole line, so a NUL inside a comment counts as well.
  if (line.find('\0') != std::string_view::npos) {
    return false;
  }
  SquishLineParts parts = split_squish_line(line);
  if (parts.words.empty()) {
    return true;
  }
  // An area line is settled here and does not go on to the tosser's keywords.
  if (parts.keyword >= 0) {
    return !another_tossers(parts);
  }
  for (const char* keyword : kSquishTosserKeywords) {
    if (first_word_is(parts, keyword)) {
      return true;
    }
  }
  return false;
}

std::string describe_squish_list(std::string_view text) {
  long counts[kSquishKeywordCount] = {0, 0, 0};
  while (!text.empty()) {
    size_t end = text.find('\n');
    // An area line that is commented out has no words before its ';', gives -1 and is not counted.
    int keyword = split_squish_line(text.substr(0, end)).keyword;
    if (keyword >= 0) {
      ++counts[keyword];
    }
    // A last line without a line feed must remove all that is left: npos + 1 wraps to 0, and the
    // loop would never end.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return std::to_string(counts[kSquishEcho]) + " EchoArea, " +
         std::to_string(counts[kSquishNet]) + " NetArea and " +
         std::to_string(counts[kSquishLocal]) + " LocalArea lines";
}
