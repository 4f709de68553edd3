#include "export/index_entry.h"

#include <cstring>

#include "record/coding.h"

namespace {

void copy_field(const uint8_t* r, Field from, IndexEntry* e, Field to) {
  std::memcpy(e->bytes + to.offset, r + from.offset, to.width);
}

}  // namespace

IndexEntry make_index_entry(const uint8_t* r) {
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

void compare_index_piece(std::string_view entries, std::string_view piece,
                         IndexComparison* c) {
  c->wanted = entries.size() / kIndexEntrySize;
  for (char byte : piece) {
    bool compared = c->held < c->wanted;
    if (compared &&
        byte != entries[c->held * kIndexEntrySize + c->trailing]) {
      c->entry_differs = true;
    }
    if (++c->trailing == kIndexEntrySize) {
      c->differing += compared && c->entry_differs;
      c->entry_differs = false;
      c->trailing = 0;
      ++c->held;
    }
  }
}
