// One message area of the board's configuration file (SYSMSG.DAT).
//
// The file is a plain run of 512-byte records, record k at offset k * 512,
// with no header.  Integers are little-endian; texts are 8-bit characters
// ended by a NUL inside their field.  Only the fields below are read or
// written; every other byte goes back to the file exactly as it was read.
//
//   0                   70  72                  112                 168
//   +-------------------+---+-------------------+-------------------+-+
//   | description (70)  |num| base_path (40)    | origin (56)       |A|
//   +-------------------+---+-------------------+-------------------+-+
//   169 171               206 207  211 212  217 219 221          463 464
//   +---+-----------------+-+----+-+-----+---+---+--------------+-+-+
//   |aux| tag (35)        |R|rext|W|.....|max|age|..............|X|.|
//   +---+-----------------+-+----+-+-----+---+---+--------------+-+-+
//   465           478                                          512
//   +-------------+--------------------------------------------+
//   | qwk_tag (13)|............................................|
//   +-------------+--------------------------------------------+
//
//   A = area_attributes, R = read_level, W = write_level,
//   X = extra_attributes, num = area_number, aux = aux_word,
//   rext = read_extra, max = max_messages, age = max_age.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

constexpr size_t kRecordSize = 512;

struct Field {
  size_t offset;
  size_t width;
};

constexpr Field kDescription = {0, 70};
constexpr Field kAreaNumber = {70, 2};
constexpr Field kBasePath = {72, 40};
constexpr Field kOrigin = {112, 56};
constexpr Field kAreaAttributes = {168, 1};
constexpr Field kAuxWord = {169, 2};
constexpr Field kTag = {171, 35};
constexpr Field kReadLevel = {206, 1};
constexpr Field kReadExtra = {207, 4};
constexpr Field kWriteLevel = {211, 1};
constexpr Field kMaxMessages = {217, 2};
constexpr Field kMaxAge = {219, 2};
constexpr Field kExtraAttributes = {463, 1};
constexpr Field kQwkTag = {465, 13};

// Bits of area_attributes.
constexpr uint8_t kAreaEchomail = 0x01;
constexpr uint8_t kAreaNetmail = 0x02;
constexpr uint8_t kAreaFlagP = 0x04;
constexpr uint8_t kAreaFlagV = 0x08;
constexpr uint8_t kAreaFlagA = 0x10;
constexpr uint8_t kAreaSquishOption = 0x40;  // "-$" on the Squish line
// Bits of extra_attributes.
constexpr uint8_t kExtraFlagG = 0x01;
constexpr uint8_t kExtraNoSquish = 0x02;  // left out of the Squish list

struct AreaRecord {
  uint8_t bytes[kRecordSize];
};

inline uint8_t get_u8(const AreaRecord& r, Field f) { return r.bytes[f.offset]; }
inline void put_u8(AreaRecord* r, Field f, uint8_t v) { r->bytes[f.offset] = v; }

inline uint16_t get_u16(const AreaRecord& r, Field f) {
  return uint16_t(r.bytes[f.offset] | (r.bytes[f.offset + 1] << 8));
}
inline void put_u16(AreaRecord* r, Field f, uint16_t v) {
  r->bytes[f.offset] = uint8_t(v & 0xFF);
  r->bytes[f.offset + 1] = uint8_t(v >> 8);
}

// The text of a field: up to its first NUL, or the whole field when it holds
// none.
std::string_view get_text(const AreaRecord& r, Field f);

// Stores at most `max_chars` characters of `text` in the field and fills the
// rest of it with NUL bytes.
void put_text(AreaRecord* r, Field f, std::string_view text, size_t max_chars);

inline bool text_empty(const AreaRecord& r, Field f) {
  return r.bytes[f.offset] == 0;
}
