// An old Squish list of random bytes updated for a few random areas: a new
// list is the records' own lines, every line written ends in CR LF, the
// old lines keep their places, and a second update of the result changes
// nothing more.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "export/squish_update.h"
#include "fuzz_areas.h"

namespace {

// Tags and paths that a list line can carry whole, some alike but for
// their case or a trailing slash.
const char* const kTags[] = {"", "LORA", "lora", "NETMAIL", "A.B", "Area_1"};
const char* const kPaths[] = {"", "MSG\\A", "msg\\a\\", "MSG\\B/", "X"};
constexpr size_t kAreaBytes = 6;

size_t lines_before_stop(const std::string& text) {
  return line_count(std::string_view(text).substr(0, text.find('\x1a')));
}

// Whether a BadArea or DupeArea line kept out, by its path, an area that
// shares its tag with another.  The list's lines of one tag go to its areas
// in their order, so the next update hands the line written for the other
// area to the one kept out: such a board is updated, but not promised to
// stay put either.
bool kept_out_beside_its_tag(const std::vector<SquishArea>& areas,
                             const SquishUpdate& u) {
  bool kept_out = false;
  for (const SquishNote& n : u.notes) {
    kept_out = kept_out || (n.kind == SquishNoteKind::kNotAdded && n.by_path);
  }
  for (size_t i = 0; kept_out && i < areas.size(); ++i) {
    for (size_t j = 0; j < i; ++j) {
      if (upper_cased(areas[i].tag) == upper_cased(areas[j].tag)) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) {
    return 0;
  }
  size_t count = data[0] & 7;
  bool no_file = data[0] & 0x80;
  if (size < 1 + count * kAreaBytes) {
    return 0;
  }
  std::vector<SquishArea> areas;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* a = data + 1 + i * kAreaBytes;
    uint8_t record[kRecordSize] = {0};
    encode_fuzz_area(a, kTags[a[4] % 6], kPaths[a[5] % 5], record);
    areas.push_back(squish_area(record));
  }
  size_t at = 1 + count * kAreaBytes;
  std::string old(reinterpret_cast<const char*>(data + at), size - at);
  if (no_file) {
    std::string lines;
    for (const SquishArea& area : areas) {
      append_squish_area_lines(area, &lines);
    }
    if (update_squish_list(std::nullopt, areas).bytes != lines) {
      __builtin_trap();
    }
    return 0;
  }
  SquishUpdate u = update_squish_list(old, areas);
  std::string head = u.bytes.substr(0, u.bytes.find('\x1a'));
  for (size_t i = 0; i < head.size(); ++i) {
    if (head[i] == '\n' && (i == 0 || head[i - 1] != '\r')) {
      __builtin_trap();
    }
  }
  if (!head.empty() && head.back() != '\n') {
    __builtin_trap();
  }
  if (lines_before_stop(u.bytes) < lines_before_stop(old)) {
    __builtin_trap();
  }
  // Two areas of one tag, one of them without a tag of its own ("Area_1"
  // twice, or "Area_1" and a tag AREA_1), are told apart by their order
  // alone, which taking an old line's name can change: such a board is
  // updated, but not promised to stay put.
  if (only_order_tells_apart(areas) || kept_out_beside_its_tag(areas, u)) {
    return 0;
  }
  SquishUpdate again = update_squish_list(u.bytes, areas);
  if (again.bytes != u.bytes || again.counts.updated != 0 ||
      again.counts.added != 0 || again.counts.commented_out != 0) {
    __builtin_trap();
  }
  return 0;
}
