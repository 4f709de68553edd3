/*
 * Loads the descriptions file and answers lookups by area tag. open_desc_list() finds and reads
 * the file into the list's text, then has the table built from it; find_description() folds the
 * tag asked for in the same way as the keys. The table holds views into the list's two strings, so
 * changing either string calls for a new build.
 */
#include "desclist/desc_list.h"

#include <algorithm>
#include <cstdio>

#include "cli/text.h"
#include "platform/console.h"
#include "platform/files.h"

void build_desc_list(DescList* list) {
  const std::string& text = list->text;
  list->folded = upper_cased(text);
  list->by_tag.clear();
  // One more than the line feeds covers a last line without one, so the table need not rehash
  // while it fills.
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
    if (description.size() > kDescriptionCapacity) {
      description = description.substr(0, kDescriptionCapacity);
    }
    // The folded text matches the original byte for byte in position, so a tag at offset 10 in one
    // is at offset 10 in the other.
    std::string_view key(list->folded.data() + (line.data() - text.data()),
                         gap);
    list->by_tag.try_emplace(key, description);
  }
}

bool find_description(const DescList& list, std::string_view tag,
                      std::string_view* description) {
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

bool open_desc_list(const RunSettings& s, DescList* list,
                    platform::FileId* id) {
  std::string found;
  std::string err;
  platform::TextReader reader;
  // The open is tried only once a name is found, and both failures give the same message.
  if (!platform::find_file(s.list_name, &found) || !reader.open(found, &err)) {
    std::fprintf(platform::out(), "\nUnable to open %s descriptions file.\n",
                 s.list_path.c_str());
    return false;
  }
  *id = reader.id();
  if (!reader.read_all(&list->text, &err)) {
    std::fprintf(platform::out(), "\nError reading %s: %s\n",
                 s.list_path.c_str(), err.c_str());
    return false;
  }
  build_desc_list(list);
  return true;
}
