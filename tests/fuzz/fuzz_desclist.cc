// Streaming a descriptions list through a table of wanted tags; every
// answer is checked against a plain scan of the list from its first line
// and against the tests' own reading of the whole list, which share none
// of the streaming code.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "../desc_table.h"
#include "base/text.h"
#include "desclist/list_scan.h"

namespace {

// The description a scan from the first line gives for `tag`.
bool scan(const std::string& text, std::string_view tag, std::string* found) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) {
      end = text.size();
    }
    std::string_view line(text.data() + pos, end - pos);
    pos = end + 1;
    line = line.substr(0, line.find('\0'));
    line = trimmed_leading(trimmed_trailing(line));
    size_t gap = line.find_first_of(" \t");
    if (gap == std::string_view::npos) {
      continue;
    }
    if (equal_ignoring_case(line.substr(0, gap), tag)) {
      // A cut loses the blanks it leaves at its end.
      *found = std::string(trimmed_trailing(
          trimmed_leading(line.substr(gap + 1)).substr(0, 69)));
      return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  // The list's text as the plain scan reads it.
  std::string text = list_text(bytes);
  DescList reference = read_desc_list(bytes);
  // Wanted: the first word of every line, and the same with the case of
  // its letters swapped.
  std::vector<std::string> wanted;
  size_t pos = 0;
  while (pos <= text.size() && wanted.size() < 64) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) {
      end = text.size();
    }
    std::string_view line =
        trimmed_leading(std::string_view(text).substr(pos, end - pos));
    std::string tag(line.substr(
        0, std::min(line.find_first_of(" \t"), size_t(kLongestTag))));
    std::string swapped = tag;
    for (char& c : swapped) {
      c = c == upper_ascii(c) ? lower_ascii(c) : upper_ascii(c);
    }
    wanted.push_back(tag);
    wanted.push_back(swapped);
    pos = end + 1;
  }
  WantedTags tags;
  reset_wanted_tags(&tags, wanted.size());
  for (const std::string& tag : wanted) {
    add_wanted_tag(&tags, tag);
  }
  // Read in pieces of a size the input chooses, so lines cross them.
  size_t piece = 1 + (size ? data[0] % 64 : 0);
  ReadAt read = [&bytes, piece](uint64_t offset, char* buf, size_t n,
                                size_t* got) {
    n = std::min(n, piece);
    *got =
        offset < bytes.size() ? std::min(n, bytes.size() - size_t(offset)) : 0;
    std::memcpy(buf, bytes.data() + offset, *got);
    return Problem();
  };
  if (scan_list(read, ScanHooks(), 0, &tags)) {
    __builtin_trap();
  }
  for (const std::string& tag : wanted) {
    std::string_view got;
    std::string want;
    std::string_view read_whole;
    bool found = find_wanted_description(tags, tag, &got);
    if (found != scan(text, tag, &want) || (found && got != want)) {
      __builtin_trap();
    }
    bool whole = find_description(reference, tag, &read_whole);
    if (found != whole || (found && got != read_whole)) {
      __builtin_trap();
    }
  }
  return 0;
}
