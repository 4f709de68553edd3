// One area record of SYSMSG.DAT, held whole, with its fields by name: how
// the board maker and the tests build records field by field.  The tool
// itself reads and writes the records' bytes where they lie
// (record/coding.h).
#pragma once

#include <cstdint>
#include <string_view>

#include "record/coding.h"
#include "record/layout.h"

struct AreaRecord {
  uint8_t bytes[kRecordSize];
};

inline uint8_t get_u8(const AreaRecord& r, Field f) {
  return decode_u8(r.bytes, f);
}
inline void put_u8(AreaRecord* r, Field f, uint8_t v) {
  encode_u8(r->bytes, f, v);
}
inline uint16_t get_u16(const AreaRecord& r, Field f) {
  return decode_u16(r.bytes, f);
}
inline void put_u16(AreaRecord* r, Field f, uint16_t v) {
  encode_u16(r->bytes, f, v);
}
inline std::string_view get_text(const AreaRecord& r, Field f) {
  return decode_text(r.bytes, f);
}
// Stores at most the field's capacity, so that its last byte is NUL.
inline void put_text(AreaRecord* r, Field f, std::string_view text) {
  encode_text(r->bytes, f, text, f.capacity());
}
