#include "list_file.h"

#include <errno.h>
#include <string.h>

#include "base/code_page.h"
#include "desclist/list_scan.h"
#include "platform/byte_file.h"
#include "platform/dos_names.h"
#include "record/coding.h"

namespace {

// The tags the pass will look up: the search tag, or every record's.
bool want_tags(const RunSettings& s, const uint8_t* records, size_t count,
               WantedTags* tags, std::string* err) {
  reset_wanted_tags(tags, s.search_tag.empty() ? count : 1);
  if (!s.search_tag.empty()) {
    return add_wanted_tag(tags, s.search_tag_text, err);
  }
  for (size_t k = 0; k < count; ++k) {
    if (!add_wanted_tag(tags, decode_text(records + k * kRecordSize, kTag),
                        err)) {
      return false;
    }
  }
  return true;
}

}  // namespace

// Streams the list through the wanted tags.  A list that is UTF-8 text with
// a byte of 0x80 or above (published so today) is read a second time,
// converted to the board's code page.
Problem open_list(platform::Env& env, const RunSettings& s,
                  const uint8_t* records, size_t count, WantedTags* tags,
                  long* marked_out, platform::FileId* id) {
  std::string found;
  std::string err = strerror(ENOENT);
  platform::ByteFile file(env);
  if (!platform::find_file(env, s.list_path, &found) ||
      !file.open(found, false, &err)) {
    return problem(Msg::kListNotOpened, s.list_path, err);
  }
  *id = file.id();
  ReadAt read = [&file](uint64_t offset, char* buf, size_t n, size_t* got,
                        std::string* why) {
    return file.read_some(offset, buf, n, got, why);
  };
  Utf8Check check;
  ScanHooks first;
  first.observe = [&check](std::string_view piece) { check.add(piece); };
  if (!want_tags(s, records, count, tags, &err) ||
      !scan_list(read, first, tags, &err)) {
    return problem(Msg::kErrorReading, s.list_path, err);
  }
  if (check.valid() && check.any_high()) {
    long marked = 0;
    ScanHooks again;
    again.convert = [&marked](std::string_view line, std::string* converted) {
      converted->clear();
      marked += long(utf8_to_cp437_or_mark(line, converted));
    };
    clear_found_descriptions(tags);
    if (!scan_list(read, again, tags, &err)) {
      return problem(Msg::kErrorReading, s.list_path, err);
    }
    *marked_out = marked;
  }
  return {};
}

