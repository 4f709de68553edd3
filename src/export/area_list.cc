#include "export/area_list.h"

#include "base/text.h"
#include "record/coding.h"

const AreaListFormat kAreaListFormats[kAreaListCount] = {
    {append_squish_lines, is_squish_line, describe_squish_list},
};

namespace {

const char* const kSquishKinds[] = {"EchoArea", "NetArea", "LocalArea"};

void append_upper(std::string_view text, std::string* out) {
  for (char c : text) {
    out->push_back(upper_ascii(c));
  }
}

// One line: the kind, the tag, the path and the option, with its line end.
void append_line(const char* kind, const uint8_t* r, std::string* out) {
  out->append(kind);
  out->push_back(' ');
  std::string_view tag = decode_text(r, kTag);
  if (tag.empty()) {
    out->append("Area_" + signed_text(r, kAreaNumber));
  } else {
    append_upper(tag, out);
  }
  out->push_back(' ');
  append_upper(decode_text(r, kBasePath), out);
  out->push_back(' ');
  if (decode_u8(r, kAreaAttributes) & kAreaSquish) {
    out->append("-$");
  }
  out->append("\r\n");
}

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

void append_squish_lines(const uint8_t* r, std::string* text) {
  // An area without a message base path (a Hudson area, or an empty
  // record) gets no line: the tosser refuses a line without a path, on
  // every start, and could not toss into such an area anyway.
  if ((decode_u8(r, kExtraAttributes) & kExtraNoSquish) ||
      r[kBasePath.offset] == 0) {
    return;
  }
  uint8_t kind = decode_u8(r, kAreaAttributes);
  bool echo = kind & kAreaEchomail;
  bool net = kind & kAreaNetmail;
  if (echo) {
    append_line(kSquishKinds[0], r, text);
  }
  if (net) {
    append_line(kSquishKinds[1], r, text);
  }
  if (!echo && !net) {
    append_line(kSquishKinds[2], r, text);
  }
}

bool is_squish_line(std::string_view line) {
  std::string_view word = first_word(line);
  if (word.empty()) {
    return true;  // a blank line
  }
  for (const char* kind : kSquishKinds) {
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
      counts[i] += word == kSquishKinds[i];
    }
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return std::to_string(counts[0]) + " EchoArea, " + std::to_string(counts[1]) +
         " NetArea and " + std::to_string(counts[2]) + " LocalArea lines";
}
