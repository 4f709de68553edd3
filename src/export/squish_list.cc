#include "export/squish_list.h"

#include "base/text.h"
#include "export/squish_update.h"
#include "record/coding.h"

const char* const kSquishKeywords[kSquishKeywordCount] = {"EchoArea", "NetArea",
                                                          "LocalArea"};

namespace {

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
                    ShowText show, const ListDisk&) const override {
    SquishUpdate update = update_squish_list(old, areas_);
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

const AreaListFormat kSquishFormat = {
    {"-s",
     "  Squish.Cfg (-s)",
     "Squish area list",
     "Squish list",
     {},
     nullptr,
     true},
    ';',
    "\r\n",
    is_squish_line,
    describe_squish_list,
    take_squish_areas,
};

SquishArea squish_area(const uint8_t* r) {
  SquishArea area;
  std::string_view tag = decode_text(r, kTag);
  area.number = signed_text(r, kAreaNumber);
  area.tagged = !tag.empty();
  area.tag = area.tagged ? upper_cased(tag) : "Area_" + area.number;
  area.path = upper_cased(decode_text(r, kBasePath));
  uint8_t kind = decode_u8(r, kAreaAttributes);
  area.keywords[kSquishEcho] = kind & kAreaEchomail;
  area.keywords[kSquishNet] = kind & kAreaNetmail;
  area.keywords[kSquishLocal] = !(kind & (kAreaEchomail | kAreaNetmail));
  area.squish = kind & kAreaSquish;
  // An area without a message base path (a Hudson area, or an empty
  // record) gets no line: the tosser refuses a line without a path, on
  // every start, and could not toss into such an area anyway.
  if (decode_u8(r, kExtraAttributes) & kExtraNoSquish) {
    area.left_out = SquishLeftOut::kByFlag;
  } else if (r[kBasePath.offset] == 0) {
    area.left_out = SquishLeftOut::kNoPath;
  }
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

SquishLineParts split_squish_line(std::string_view line) {
  SquishLineParts parts;
  size_t semicolon = line.find(';');
  std::string_view words = line.substr(0, semicolon);
  if (semicolon != std::string_view::npos) {
    parts.comment = line.substr(semicolon);
  }
  size_t at = 0;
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

bool is_squish_line(std::string_view line) {
  SquishLineParts parts = split_squish_line(line);
  return parts.words.empty() || parts.keyword >= 0;
}

std::string describe_squish_list(std::string_view text) {
  long counts[kSquishKeywordCount] = {0, 0, 0};
  while (!text.empty()) {
    size_t end = text.find('\n');
    int keyword = split_squish_line(text.substr(0, end)).keyword;
    if (keyword >= 0) {
      ++counts[keyword];
    }
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return std::to_string(counts[kSquishEcho]) + " EchoArea, " +
         std::to_string(counts[kSquishNet]) + " NetArea and " +
         std::to_string(counts[kSquishLocal]) + " LocalArea lines";
}
