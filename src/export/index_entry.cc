#include "export/index_entry.h"

#include <cstring>

namespace {

void copy_field(const AreaRecord& r, Field from, IndexEntry* e, Field to) {
  std::memcpy(e->bytes + to.offset, r.bytes + from.offset, to.width);
}

}  // namespace

IndexEntry make_index_entry(const AreaRecord& r) {
  static_assert(kEntryReadLevel.width == kReadLevel.width &&
                kEntryReadExtra.width == kReadExtra.width &&
                kEntryAreaNumber.width == kAreaNumber.width &&
                kEntryAuxWord.width == kAuxWord.width);
  IndexEntry e = {};
  copy_field(r, kReadLevel, &e, kEntryReadLevel);
  copy_field(r, kReadExtra, &e, kEntryReadExtra);
  // The QWK tag up to its NUL; the rest of the entry's field stays NUL.
  std::string_view qwk = get_text(r, kQwkTag);
  std::memcpy(
      e.bytes + kEntryQwkTag.offset, qwk.data(),
      qwk.size() < kEntryQwkTag.width ? qwk.size() : kEntryQwkTag.width);
  copy_field(r, kAreaNumber, &e, kEntryAreaNumber);
  copy_field(r, kAuxWord, &e, kEntryAuxWord);
  return e;
}

void append_index_entry(const AreaRecord& record, std::string* index) {
  IndexEntry e = make_index_entry(record);
  index->append(reinterpret_cast<const char*>(e.bytes), kIndexEntrySize);
}

bool derive_index_path(const std::string& config_path,
                       std::string* index_path) {
  size_t slash = config_path.rfind('/');
  size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = config_path.rfind('.');
  if (dot == std::string::npos || dot < name_start) {
    return false;
  }
  *index_path = config_path.substr(0, dot) + ".IDX";
  return true;
}
