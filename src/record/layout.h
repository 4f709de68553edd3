// The board's files, byte by byte: the area record of SYSMSG.DAT and the
// entry of its index SYSMSG.IDX.  Every offset the tool uses is named here
// and nowhere else.
//
// SYSMSG.DAT is a plain run of 512-byte records, record k at offset
// k * 512, with no header.  Integers are little-endian; texts are 8-bit
// characters ended by a NUL inside their field, so a text field of width w
// holds at most w - 1 characters.  The tool writes only the description,
// the origin, the QWK tag, the two limits, the two levels and four flag
// bits; every other byte goes back exactly as it was read.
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
//
// SYSMSG.IDX is a plain run of 22-byte entries, entry k for record k, with
// no header.  An entry copies fields of its record:
//
//   0   1        5                        17  18      20      22
//   +---+--------+------------------------+---+-------+-------+
//   | R | rext   | qwk_tag, NUL-filled    | 0 | num   | aux   |
//   +---+--------+------------------------+---+-------+-------+
#pragma once

#include <cstddef>
#include <cstdint>

struct Field {
  size_t offset;
  size_t width;
  // The characters a text field holds: its last byte is its NUL.
  constexpr size_t capacity() const { return width - 1; }
  constexpr size_t end() const { return offset + width; }
};

// ---- The area record ------------------------------------------------------

constexpr size_t kRecordSize = 512;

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

// A search tag (-a) has room for 31 characters, as the board's own tools
// keep it, so it can only match tags of up to 31 characters.
constexpr size_t kSearchTagCapacity = 31;
static_assert(kSearchTagCapacity <= kTag.capacity(), "a search tag fits");

// Bits of area_attributes.
constexpr uint8_t kAreaEchomail = 0x01;
constexpr uint8_t kAreaNetmail = 0x02;
constexpr uint8_t kAreaFlagP = 0x04;
constexpr uint8_t kAreaFlagV = 0x08;
constexpr uint8_t kAreaFlagA = 0x10;
constexpr uint8_t kAreaSquish = 0x40;  // a Squish base: "-$" on its line
// Bits of extra_attributes.
constexpr uint8_t kExtraFlagG = 0x01;
constexpr uint8_t kExtraNoSquish = 0x02;  // left out of the Squish list

// ---- The index entry ------------------------------------------------------

constexpr Field kEntryReadLevel = {0, kReadLevel.width};
constexpr Field kEntryReadExtra = {1, kReadExtra.width};
// The QWK tag without its NUL: as many characters as the record holds.
constexpr Field kEntryQwkTag = {5, kQwkTag.capacity()};
constexpr Field kEntryNul = {17, 1};
constexpr Field kEntryAreaNumber = {18, kAreaNumber.width};
constexpr Field kEntryAuxWord = {20, kAuxWord.width};
constexpr size_t kIndexEntrySize = kEntryAuxWord.end();

static_assert(kIndexEntrySize == 22, "an index entry is 22 bytes");
static_assert(kEntryQwkTag.end() == kEntryNul.offset, "entry fields abut");
