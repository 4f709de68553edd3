#include "export/squish_lines.h"

#include "base/text.h"

namespace {

void append_upper(std::string_view text, std::string* out) {
  for (char c : text) {
    out->push_back(upper_ascii(c));
  }
}

// One line: the kind, the tag, the path and the option, with its line end.
void append_line(const char* kind, const AreaRecord& r, std::string* out) {
  out->append(kind);
  out->push_back(' ');
  std::string_view tag = get_text(r, kTag);
  if (tag.empty()) {
    out->append("Area_" + std::to_string(int16_t(get_u16(r, kAreaNumber))));
  } else {
    append_upper(tag, out);
  }
  out->push_back(' ');
  append_upper(get_text(r, kBasePath), out);
  out->push_back(' ');
  if (get_u8(r, kAreaAttributes) & kAreaSquish) {
    out->append("-$");
  }
  out->append("\r\n");
}

}  // namespace

SquishKinds squish_kinds(const AreaRecord& r) {
  // An area without a message base path (a Hudson area, or an empty
  // record) gets no line: the tosser refuses a line without a path, on
  // every start, and could not toss into such an area anyway.
  if ((get_u8(r, kExtraAttributes) & kExtraNoSquish) ||
      text_empty(r, kBasePath)) {
    return {};
  }
  uint8_t kind = get_u8(r, kAreaAttributes);
  bool echo = kind & kAreaEchomail;
  bool net = kind & kAreaNetmail;
  return {echo, net, !echo && !net};
}

void append_squish_lines(const AreaRecord& r, std::string* text) {
  SquishKinds kinds = squish_kinds(r);
  if (kinds.echo) {
    append_line("EchoArea", r, text);
  }
  if (kinds.net) {
    append_line("NetArea", r, text);
  }
  if (kinds.local) {
    append_line("LocalArea", r, text);
  }
}
