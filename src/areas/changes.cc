#include "areas/changes.h"

#include <cstring>

#include "base/access_level.h"
#include "base/settings.h"
#include "base/text.h"

namespace {

std::string quoted(const AreaRecord& r, Field f) {
  std::string text(1, '"');
  text += shown(get_text(r, f));
  text += '"';
  return text;
}

std::string number(const AreaRecord& r, Field f) {
  return std::to_string(int16_t(get_u16(r, f)));
}

std::string level(const AreaRecord& r, Field f) {
  uint8_t value = get_u8(r, f);
  if (value == 0) {
    return "none";
  }
  if (const AccessLevel* found = access_level_of(value)) {
    return found->name;
  }
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

std::string flags(const AreaRecord& r, Field) {
  uint8_t area = get_u8(r, kAreaAttributes);
  return flags_text(area & kAreaFlagP, area & kAreaFlagV, area & kAreaFlagA,
                    get_u8(r, kExtraAttributes) & kExtraFlagG);
}

bool bytes_differ(const AreaRecord& a, const AreaRecord& b, Field f) {
  return std::memcmp(a.bytes + f.offset, b.bytes + f.offset, f.width) != 0;
}

}  // namespace

std::vector<FieldChange> field_changes(const AreaRecord& before,
                                       const AreaRecord& after) {
  struct Shown {
    const char* name;
    Field field;
    std::string (*show)(const AreaRecord&, Field);
  };
  const Shown kFields[] = {
      {"description", kDescription, quoted},
      {"origin", kOrigin, quoted},
      {"QWK tag", kQwkTag, quoted},
      {"maximum messages", kMaxMessages, number},
      {"maximum age", kMaxAge, number},
      {"read level", kReadLevel, level},
      {"write level", kWriteLevel, level},
  };
  std::vector<FieldChange> changes;
  for (const Shown& f : kFields) {
    if (bytes_differ(before, after, f.field)) {
      changes.push_back(
          {f.name, f.show(before, f.field), f.show(after, f.field)});
    }
  }
  if (bytes_differ(before, after, kAreaAttributes) ||
      bytes_differ(before, after, kExtraAttributes)) {
    changes.push_back({"flags", flags(before, {}), flags(after, {})});
  }
  return changes;
}
