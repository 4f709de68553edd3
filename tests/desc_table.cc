/*
 * Turns a whole descriptions list into an ordered map: list_text first drops the bytes that are no
 * text, then read_desc_list walks the rest line by line and splits each at its first blank. Tags
 * pass through upper both when stored and when looked up, so find_description relies on a map with
 * upper-cased keys. Nothing is kept between calls.
 */
#include "desc_table.h"

namespace {

// A record's description field is 70 bytes, a NUL among them.
constexpr size_t kKeptBytes = 69;

bool white(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}

std::string_view without_white(std::string_view text) {
  while (!text.empty() && white(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && white(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

std::string upper(std::string_view text) {
  std::string up(text);
  for (char& c : up) {
    if (c >= 'a' && c <= 'z') {
      c = char(c - 'a' + 'A');
    }
  }
  return up;
}

}  // namespace

std::string list_text(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xef\xbb\xbf") {
    bytes.remove_prefix(3);
  }
  bytes = bytes.substr(0, bytes.find('\x1a'));
  std::string text;
  for (char c : bytes) {
    if (c != '\r') {
      text += c;
    }
  }
  return text;
}

DescList read_desc_list(std::string_view bytes) {
  const std::string text = list_text(bytes);
  DescList list;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      end = text.size();
    }
    std::string_view line(text.data() + start, end - start);
    start = end + 1;
    // Cutting at the NUL before trimming also drops the blanks in front of it: "TAG Text \0x"
    // leaves "TAG Text".
    line = without_white(line.substr(0, line.find('\0')));
    size_t blank = line.find_first_of(" \t");
    if (blank == std::string_view::npos) {
      continue;
    }
    std::string_view description = without_white(line.substr(blank + 1));
    if (description.empty()) {
      continue;
    }
    // emplace keeps what an earlier line of the tag put there; a cut
    // loses the blanks it leaves at its end.
    list.emplace(upper(line.substr(0, blank)),
                 std::string(without_white(description.substr(0, kKeptBytes))));
  }
  return list;
}

// The view handed back points into the map's own string, so it lasts only while that entry does;
// on false it is left as it was.
bool find_description(const DescList& list, std::string_view tag,
                      std::string_view* description) {
  auto at = list.find(upper(tag));
  if (at == list.end()) {
    return false;
  }
  *description = at->second;
  return true;
}
