// The update rules over one random record with random settings: only the
// bytes and bits the tool owns may change.
#include <cstdint>
#include <cstring>
#include <string>

#include "areas/update.h"

namespace {

bool owned(size_t i) {
  return i < 70 || (i >= 112 && i < 168) || i == 206 || i == 211 ||
         (i >= 217 && i < 221) || (i >= 465 && i < 478);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kRecordSize + 8) {
    return 0;
  }
  AreaRecord record;
  std::memcpy(record.bytes, data, kRecordSize);
  const uint8_t* k = data + kRecordSize;
  std::string rest(reinterpret_cast<const char*>(k + 8), size - kRecordSize - 8);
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
    if (!owned(i) && i != 168 && i != 463 && record.bytes[i] != before.bytes[i]) {
      __builtin_trap();
    }
  }
  if ((record.bytes[168] & 0xE3) != (before.bytes[168] & 0xE3) ||
      (record.bytes[463] & 0xFE) != (before.bytes[463] & 0xFE)) {
    __builtin_trap();
  }
  return 0;
}
