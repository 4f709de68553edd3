#include "areas/rules.h"

namespace {

bool field_open(const RunSettings& s, bool empty) {
  return s.forced_write || empty;
}

}  // namespace

bool apply_update_rules(const RunSettings& s, std::string_view description,
                        AreaRecord* r) {
  bool changed = false;
  if (!description.empty() && field_open(s, text_empty(*r, kDescription))) {
    put_text(r, kDescription, description);
    changed = true;
  }
  if (!s.origin_line.empty() && field_open(s, text_empty(*r, kOrigin))) {
    put_text(r, kOrigin, s.origin_line);
    changed = true;
  }
  if (s.fill_qwk && field_open(s, text_empty(*r, kQwkTag))) {
    put_text(r, kQwkTag, get_text(*r, kTag));
    changed = true;
  }
  if (s.max_messages != 0 && field_open(s, get_u16(*r, kMaxMessages) == 0)) {
    put_u16(r, kMaxMessages, uint16_t(s.max_messages));
    changed = true;
  }
  if (s.max_age != 0 && field_open(s, get_u16(*r, kMaxAge) == 0)) {
    put_u16(r, kMaxAge, uint16_t(s.max_age));
    changed = true;
  }
  if (s.read_level != 0 && field_open(s, get_u8(*r, kReadLevel) == 0)) {
    put_u8(r, kReadLevel, s.read_level);
    changed = true;
  }
  if (s.write_level != 0 && field_open(s, get_u8(*r, kWriteLevel) == 0)) {
    put_u8(r, kWriteLevel, s.write_level);
    changed = true;
  }
  if (s.flags_given) {
    uint8_t area = get_u8(*r, kAreaAttributes);
    area &= uint8_t(~(kAreaFlagP | kAreaFlagV | kAreaFlagA));
    area |= (s.flag_p ? kAreaFlagP : 0) | (s.flag_v ? kAreaFlagV : 0) |
            (s.flag_a ? kAreaFlagA : 0);
    put_u8(r, kAreaAttributes, area);
    uint8_t extra = get_u8(*r, kExtraAttributes);
    extra = uint8_t((extra & ~kExtraFlagG) | (s.flag_g ? kExtraFlagG : 0));
    put_u8(r, kExtraAttributes, extra);
    changed = true;
  }
  return changed;
}
