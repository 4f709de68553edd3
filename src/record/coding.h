// Fields read and written on plain byte buffers, little-endian byte by
// byte: no struct is ever laid over the file's bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "record/layout.h"

inline uint8_t decode_u8(const uint8_t* bytes, Field f) {
  return bytes[f.offset];
}
inline void encode_u8(uint8_t* bytes, Field f, uint8_t value) {
  bytes[f.offset] = value;
}

inline uint16_t decode_u16(const uint8_t* bytes, Field f) {
  return uint16_t(bytes[f.offset] | (bytes[f.offset + 1] << 8));
}
inline void encode_u16(uint8_t* bytes, Field f, uint16_t value) {
  bytes[f.offset] = uint8_t(value & 0xFF);
  bytes[f.offset + 1] = uint8_t(value >> 8);
}

// A 16-bit field as the board reads it, a signed number, in decimal.
inline std::string signed_text(const uint8_t* bytes, Field f) {
  return std::to_string(int16_t(decode_u16(bytes, f)));
}

// A text field: up to its first NUL, or the whole field when it holds none.
inline std::string_view decode_text(const uint8_t* bytes, Field f) {
  const char* start = reinterpret_cast<const char*>(bytes + f.offset);
  const void* nul = std::memchr(start, 0, f.width);
  return std::string_view(
      start, nul ? size_t(static_cast<const char*>(nul) - start) : f.width);
}

// Stores at most `max_chars` characters of `text` (and never more than the
// field is wide) and fills the rest of the field with NUL bytes.
inline void encode_text(uint8_t* bytes, Field f, std::string_view text,
                        size_t max_chars) {
  size_t n = text.size() < max_chars ? text.size() : max_chars;
  if (n > f.width) {
    n = f.width;
  }
  std::memcpy(bytes + f.offset, text.data(), n);
  std::memset(bytes + f.offset + n, 0, f.width - n);
}

// Whether a record is an area record: its description holds a NUL.  One
// that does not is no board's (a text file given as -c would otherwise be
// written into).
inline bool is_area_record(const uint8_t* record) {
  return std::memchr(record + kDescription.offset, 0, kDescription.width) !=
         nullptr;
}
