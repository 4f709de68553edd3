/*
 * Turns a record's bytes into a fixed-size index entry, appends such entries to a growing index,
 * and counts where two runs of entries differ. Fields are copied raw, except the QWK tag, which is
 * decoded first so that nothing after its NUL reaches the entry.
 */
#include "export/index_entry.h"

#include <cstring>

#include "record/coding.h"

namespace {

void copy_field(const uint8_t* r, Field from, IndexEntry* e, Field to) {
  std::memcpy(e->bytes + to.offset, r + from.offset, to.width);
}

}  // namespace

IndexEntry make_index_entry(const uint8_t* r) {
  // copy_field() goes by the target's width alone, so unequal widths would read past the source
  // field or cut it short.
  static_assert(kEntryReadLevel.width == kReadLevel.width &&
                kEntryReadExtra.width == kReadExtra.width &&
                kEntryAreaNumber.width == kAreaNumber.width &&
                kEntryAuxWord.width == kAuxWord.width);
  IndexEntry e = {};
  copy_field(r, kReadLevel, &e, kEntryReadLevel);
  copy_field(r, kReadExtra, &e, kEntryReadExtra);
  // The QWK tag up to its NUL; the rest of the entry's field stays NUL.
  std::string_view qwk = decode_text(r, kQwkTag);
  std::memcpy(
      e.bytes + kEntryQwkTag.offset, qwk.data(),
      qwk.size() < kEntryQwkTag.width ? qwk.size() : kEntryQwkTag.width);
  copy_field(r, kAreaNumber, &e, kEntryAreaNumber);
  copy_field(r, kAuxWord, &e, kEntryAuxWord);
  return e;
}

void append_index_entry(const uint8_t* record, std::string* index) {
  IndexEntry e = make_index_entry(record);
  index->append(reinterpret_cast<const char*>(e.bytes), kIndexEntrySize);
}

uint64_t differing_entries(std::string_view wanted, std::string_view held) {
  uint64_t differing = 0;
  // Stops at the shorter run: three entries against two and a half compare two, and the missing or
  // partial one isn't counted.
  for (size_t at = 0; at + kIndexEntrySize <= wanted.size() &&
                      at + kIndexEntrySize <= held.size();
       at += kIndexEntrySize) {
    differing +=
        wanted.substr(at, kIndexEntrySize) != held.substr(at, kIndexEntrySize);
  }
  return differing;
}
