// What the area-list fuzzers share: a record made from a few input bytes,
// the lines of a text, and the boards whose areas only their order tells
// apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "record/coding.h"

// A record whose kind, extra bit and number the bytes `a` give (a[0] the
// attributes, a[1] the extra ones, a[2] and a[3] the number), with `tag`
// and `path`.
inline void encode_fuzz_area(const uint8_t* a, const char* tag,
                             const char* path, uint8_t* record) {
  encode_u8(record, kAreaAttributes, a[0]);
  encode_u8(record, kExtraAttributes, a[1] & 0x02);
  encode_u16(record, kAreaNumber, uint16_t(a[2] | (a[3] << 8)));
  encode_text(record, kTag, tag, kTag.capacity());
  encode_text(record, kBasePath, path, kBasePath.capacity());
}

// The lines of `text`, a last one without a line end among them.
inline size_t line_count(std::string_view text) {
  size_t lines = 0;
  for (size_t at = 0; at < text.size(); ++lines) {
    size_t end = text.find('\n', at);
    at = end == std::string_view::npos ? text.size() : end + 1;
  }
  return lines;
}

// Whether two of `areas` share a tag in either case, one of them without a
// tag of its own: such areas are told apart by their order alone, which
// taking an old line's name can change, so a second update need not leave
// the file as the first made it.
template <typename Area>
bool only_order_tells_apart(const std::vector<Area>& areas) {
  for (size_t i = 0; i < areas.size(); ++i) {
    for (size_t j = 0; j < i; ++j) {
      if ((!areas[i].tagged || !areas[j].tagged) &&
          upper_cased(areas[i].tag) == upper_cased(areas[j].tag)) {
        return true;
      }
    }
  }
  return false;
}
