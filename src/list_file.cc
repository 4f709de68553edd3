/*
 * Streams one description list into the table of wanted tags and settles on the way whether its
 * text needs converting. The list is read through a callback at given offsets, so one open file
 * can be scanned twice. The first pass fills the tags while a check watches the raw pieces, and
 * its verdict, complete only at the end of the list, decides whether a converting pass follows.
 */
#include "list_file.h"

#include "base/code_page.h"
#include "desclist/list_scan.h"
#include "named_file.h"
#include "platform/byte_file.h"

namespace {

// Streams the list through the wanted tags, a second time converted when
// it is UTF-8 text with a byte of 0x80 or above.
Problem scan(const std::string& path, const ReadAt& read, uint16_t list,
             WantedTags* tags, long* marked_out) {
  Utf8Check check;
  ScanHooks first;
  first.observe = [&check](std::string_view piece) { check.add(piece); };
  if (Problem p = scan_list(read, first, list, tags)) {
    return Problem::error_reading(path, p.reason);
  }
  if (check.valid() && check.any_high()) {
    long marked = 0;
    ScanHooks again;
    again.convert = [&marked](std::string_view line, std::string* converted) {
      converted->clear();
      marked += long(utf8_to_cp437_or_mark(line, converted));
    };
    // What the first pass took from this list is unconverted text, so it is cleared before the
    // second pass fills the tags again.
    clear_found_descriptions(tags, list);
    if (Problem p = scan_list(read, again, list, tags)) {
      return Problem::error_reading(path, p.reason);
    }
    *marked_out = marked;
  }
  return {};
}

}  // namespace

Problem open_list(platform::Env& env, const std::string& path, uint16_t list,
                  WantedTags* tags, long* marked_out, platform::FileId* id) {
  platform::Place place;
  if (Problem p =
          locate_or_refuse(env, path, &place, Problem::list_not_opened)) {
    return p;
  }
  platform::ByteFile file(env);
  if (Problem p = file.open(place, false)) {
    return Problem::list_not_opened(path, p.reason);
  }
  *id = file.id();
  ReadAt read = [&file](uint64_t offset, char* buf, size_t n, size_t* got) {
    return file.read_some(offset, buf, n, got);
  };
  return scan(path, read, list, tags, marked_out);
}
