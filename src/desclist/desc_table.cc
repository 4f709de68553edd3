/*
 * Turns a descriptions text already in memory into a table and looks tags up in it. Keys are views
 * into the folded copy and values are views into the text itself, so both strings must stay
 * unchanged while the table is used.
 */
#include "desclist/desc_table.h"

#include <algorithm>

#include "base/text.h"
#include "record/layout.h"

void build_desc_list(DescList* list) {
  const std::string& text = list->text;
  list->folded = upper_cased(text);
  list->by_tag.clear();
  list->by_tag.reserve(size_t(std::count(text.begin(), text.end(), '\n')) + 1);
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
      continue;  // empty, or a tag alone
    }
    std::string_view description =
        trimmed_leading(trimmed_trailing(line.substr(gap + 1)));
    // The cut comes after the trimming, so a description cut just behind a space keeps that space.
    if (description.size() > kDescription.capacity()) {
      description = description.substr(0, kDescription.capacity());
    }
    std::string_view key(list->folded.data() + (line.data() - text.data()),
                         gap);
    // try_emplace leaves an existing key alone, which is how the first line of a repeated tag
    // wins.
    list->by_tag.try_emplace(key, description);
  }
}

bool find_description(const DescList& list, std::string_view tag,
                      std::string_view* description) {
  // Tags of up to 64 bytes are folded on the stack, sparing an allocation per lookup.
  char buf[64];
  std::string long_tag;
  std::string_view key;
  if (tag.size() <= sizeof buf) {
    for (size_t i = 0; i < tag.size(); ++i) {
      buf[i] = upper_ascii(tag[i]);
    }
    key = std::string_view(buf, tag.size());
  } else {
    long_tag = upper_cased(tag);
    key = long_tag;
  }
  auto it = list.by_tag.find(key);
  if (it == list.by_tag.end()) {
    return false;
  }
  *description = it->second;
  return true;
}
