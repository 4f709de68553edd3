// What the tests know of the board's files, written out by hand from the
// file formats and never taken from the tool's own layout header, so that
// a wrong constant there shows.  One table each: the bytes of a record the
// tool may write, and how an index entry is made from its record.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

struct ByteRange {
  const char* name;
  size_t offset;
  size_t width;
};

// The bytes of an area record the tool may write.  Of the two attribute
// bytes it owns only some bits, named below.
inline constexpr ByteRange kOwnedBytes[] = {
    {"description", 0, 70},      {"origin", 112, 56},
    {"area attributes", 168, 1}, {"read level", 206, 1},
    {"write level", 211, 1},     {"maximum messages", 217, 2},
    {"maximum age", 219, 2},     {"extra attributes", 463, 1},
    {"QWK tag", 465, 13},
};
inline constexpr unsigned char kOwnedAreaBits = 0x1C;   // P, V, A at 168
inline constexpr unsigned char kOwnedExtraBits = 0x01;  // G at 463

// True when offset `i` of a record lies in a field the tool may write.
inline bool tool_owned(size_t i) {
  for (const ByteRange& r : kOwnedBytes) {
    if (i >= r.offset && i < r.offset + r.width) {
      return true;
    }
  }
  return false;
}

// An index entry, part by part: where in the entry, where in the record.
struct EntryPart {
  const char* name;
  size_t entry_offset;
  size_t record_offset;
  size_t width;
  bool text;  // up to its NUL, the rest NUL
};
inline constexpr EntryPart kIndexEntryParts[] = {
    {"read level", 0, 206, 1, false}, {"read extra", 1, 207, 4, false},
    {"QWK tag", 5, 465, 12, true},    {"area number", 18, 70, 2, false},
    {"aux word", 20, 169, 2, false},
};
inline constexpr size_t kEntrySize = 22;  // byte 17 is always NUL

// The index entries of every whole 512-byte record of `dat`.
inline std::string expected_index(const std::string& dat) {
  std::string index;
  for (size_t at = 0; at + 512 <= dat.size(); at += 512) {
    std::string entry(kEntrySize, '\0');
    for (const EntryPart& p : kIndexEntryParts) {
      const char* from = dat.data() + at + p.record_offset;
      size_t n = p.text ? strnlen(from, p.width) : p.width;
      entry.replace(p.entry_offset, n, from, n);
    }
    index += entry;
  }
  return index;
}
