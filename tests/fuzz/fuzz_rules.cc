// The update rules over one random record with random settings: only the
// bytes and bits the tool owns may change.
#include <cstdint>
#include <cstring>
#include <string>

#include "../board_bytes.h"
#include "area_record.h"
#include "areas/rules.h"

// Cuts the input into a record, eight option bytes and free text, fills the settings from the last
// two, applies the rules, and compares the record with a copy taken before. Whole bytes are
// compared first, then the single bits of two bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kRecordSize + 8) {
    return 0;
  }
  AreaRecord record;
  std::memcpy(record.bytes, data, kRecordSize);
  const uint8_t* k = data + kRecordSize;
  std::string rest(reinterpret_cast<const char*>(k + 8),
                   size - kRecordSize - 8);
  RunSettings s;
  s.forced_write = k[0] & 1;
  FieldValue& q = s.fields[owned_field_index('q')];
  q.given = k[0] & 2;
  FieldValue& g = s.fields[owned_field_index('g')];
  g.given = k[0] & 4;
  g.number = settled_flags((k[0] >> 3) & 15);
  s.fields[owned_field_index('r')].number = k[1];
  s.fields[owned_field_index('w')].number = k[2];
  // Two bytes, low one first, cut to 0..32767: 0x34 and 0x92 make 0x9234, then 0x1234.
  s.fields[owned_field_index('x')].number = (k[3] | (k[4] << 8)) & 0x7FFF;
  s.fields[owned_field_index('e')].number = (k[5] | (k[6] << 8)) & 0x7FFF;
  size_t cut = rest.size() / 2;
  std::string description = rest.substr(0, cut).substr(0, 69);
  s.fields[owned_field_index('o')].text = rest.substr(cut).substr(0, 55);
  AreaRecord before = record;
  apply_update_rules(s, description, record.bytes);
  for (size_t i = 0; i < kRecordSize; ++i) {
    if (!tool_owned(i) && record.bytes[i] != before.bytes[i]) {
      __builtin_trap();
    }
  }
  // Bits outside the masks must hold even if the loop above passes over these bytes as tool-owned.
  if ((record.bytes[168] & ~kOwnedAreaBits) !=
          (before.bytes[168] & ~kOwnedAreaBits) ||
      (record.bytes[463] & ~kOwnedExtraBits) !=
          (before.bytes[463] & ~kOwnedExtraBits)) {
    __builtin_trap();
  }
  return 0;
}
