#include "export/area_list.h"

#include "base/text.h"
#include "record/coding.h"

const AreaListFormat kAreaListFormats[kAreaListCount] = {
    {append_squish_lines, is_squish_line, describe_squish_list},
};

const char* const kSquishKeywords[kSquishKeywordCount] = {"EchoArea", "NetArea",
                                                          "LocalArea"};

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

namespace {

// The line's first word after blanks, or empty.
std::string_view first_word(std::string_view line) {
  size_t start = line.find_first_not_of(" \t\x1a");
  if (start == std::string_view::npos) {
    return {};
  }
  line.remove_prefix(start);
  return line.substr(0, line.find_first_of(" \t\x1a"));
}

}  // namespace

bool is_squish_line(std::string_view line) {
  std::string_view word = first_word(line);
  if (word.empty()) {
    return true;  // a blank line
  }
  for (const char* kind : kSquishKeywords) {
    if (equal_ignoring_case(word, kind)) {
      return true;
    }
  }
  return false;
}

std::string describe_squish_list(std::string_view text) {
  long counts[3] = {0, 0, 0};
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view word = first_word(text.substr(0, end));
    for (int i = 0; i < 3; ++i) {
      counts[i] += word == kSquishKeywords[i];
    }
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return std::to_string(counts[0]) + " EchoArea, " + std::to_string(counts[1]) +
         " NetArea and " + std::to_string(counts[2]) + " LocalArea lines";
}
