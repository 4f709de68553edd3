#include "export/squish_lines.h"

#include "base/text.h"

std::vector<std::string> squish_lines(const AreaRecord& r) {
  std::vector<std::string> lines;
  // An area without a message base path (a Hudson area, or an empty
  // record) gets no line: the tosser refuses a line without a path, on
  // every start, and could not toss into such an area anyway.
  if ((get_u8(r, kExtraAttributes) & kExtraNoSquish) ||
      text_empty(r, kBasePath)) {
    return lines;
  }
  std::string tag = upper_cased(get_text(r, kTag));
  if (tag.empty()) {
    tag = "Area_" + std::to_string(int16_t(get_u16(r, kAreaNumber)));
  }
  uint8_t kind = get_u8(r, kAreaAttributes);
  std::string fields = " " + tag + " " + upper_cased(get_text(r, kBasePath)) +
                       " " + ((kind & kAreaSquish) ? "-$" : "");
  if (kind & kAreaEchomail) {
    lines.push_back("EchoArea" + fields);
  }
  if (kind & kAreaNetmail) {
    lines.push_back("NetArea" + fields);
  }
  if (!(kind & (kAreaEchomail | kAreaNetmail))) {
    lines.push_back("LocalArea" + fields);
  }
  return lines;
}
