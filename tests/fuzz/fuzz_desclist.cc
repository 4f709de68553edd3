// Loading a descriptions list and looking tags up in it; every answer is
// checked against a plain scan of the list from its first line.  The table
// keeps offsets into the text and cuts a description out of its line only at
// lookup; the scan below shares none of that code.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/text.h"
#include "desclist/desc_table.h"
#include "platform/text_file.h"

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
      *found = std::string(trimmed_leading(line.substr(gap + 1)).substr(0, 69));
      return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  DescList list;
  list.text = std::string(bytes);
  platform::to_text(&list.text);
  build_desc_list(&list);
  // Look up the first word of every line, and a few odd tags.
  std::string_view text = list.text;
  size_t pos = 0;
  int lookups = 0;
  while (pos <= text.size() && lookups < 64) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) {
      end = text.size();
    }
    std::string_view line = trimmed_leading(text.substr(pos, end - pos));
    std::string_view tag = line.substr(0, line.find_first_of(" \t"));
    // The tag as the line has it, and with the case of its letters swapped.
    std::string swapped(tag);
    for (char& c : swapped) {
      c = c == upper_ascii(c) ? lower_ascii(c) : upper_ascii(c);
    }
    for (std::string_view wanted : {tag, std::string_view(swapped)}) {
      std::string_view got;
      std::string want;
      bool found = find_description(list, wanted, &got);
      if (found != scan(list.text, wanted, &want) || (found && got != want)) {
        __builtin_trap();
      }
    }
    ++lookups;
    pos = end + 1;
  }
  return 0;
}
