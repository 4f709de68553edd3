// The update rules over one random record with random settings: only the
// bytes and bits the tool owns may change.
#include <cstdint>
#include <cstring>
#include <string>

#include "../board_bytes.h"
#include "areas/rules.h"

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
  s.fill_qwk = k[0] & 2;
  s.flags_given = k[0] & 4;
  s.flag_p = k[0] & 8;
  s.flag_v = !s.flag_p && (k[0] & 16);
  s.flag_a = k[0] & 32;
  s.flag_g = k[0] & 64;
  s.read_level = k[1];
  s.write_level = k[2];
  s.max_messages = (k[3] | (k[4] << 8)) & 0x7FFF;
  s.max_age = (k[5] | (k[6] << 8)) & 0x7FFF;
  size_t cut = rest.size() / 2;
  std::string description = rest.substr(0, cut).substr(0, 69);
  s.origin_line = rest.substr(cut).substr(0, 55);
  AreaRecord before = record;
  apply_update_rules(s, description, &record);
  for (size_t i = 0; i < kRecordSize; ++i) {
    if (!tool_owned(i) && record.bytes[i] != before.bytes[i]) {
      __builtin_trap();
    }
  }
  if ((record.bytes[168] & ~kOwnedAreaBits) !=
          (before.bytes[168] & ~kOwnedAreaBits) ||
      (record.bytes[463] & ~kOwnedExtraBits) !=
          (before.bytes[463] & ~kOwnedExtraBits)) {
    __builtin_trap();
  }
  return 0;
}
