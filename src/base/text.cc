#include "base/text.h"

std::string upper_cased(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    c = upper_ascii(c);
  }
  return result;
}

std::string shown(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    // Where char is signed, a byte of 0x80 or above would be negative and pass the test for below
    // 0x20, turning accented letters into "?".
    unsigned char byte = (unsigned char)c;
    if (byte == '\t') {
      c = ' ';
    } else if (byte < 0x20 || byte == 0x7F) {
      c = '?';
    }
  }
  return result;
}

std::string_view trimmed_trailing(std::string_view text) {
  size_t end = text.size();
  while (end > 0 && is_white(text[end - 1])) {
    --end;
  }
  return text.substr(0, end);
}

std::string_view trimmed_leading(std::string_view text) {
  size_t start = 0;
  while (start < text.size() && is_white(text[start])) {
    ++start;
  }
  return text.substr(start);
}

std::string& trim_trailing(std::string& text) {
  text.resize(trimmed_trailing(text).size());
  return text;
}

std::string& trim_leading(std::string& text) {
  // The size difference is the count of leading white bytes: "  ab" gives 4 - 2 = 2 to erase.
  text.erase(0, text.size() - trimmed_leading(text).size());
  return text;
}

PathParts split_path(std::string_view path) {
  size_t slash = path.find_last_of(kFolderSeparators);
  if (slash == std::string_view::npos) {
    return {std::string_view(), path};
  }
  // "a/b" gives "a/" and "b"; "a/" gives an empty name.
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

std::string listed(const std::vector<std::string>& items) {
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) {
    text += i == 0 ? "" : i + 1 == items.size() ? " and " : ", ";
    text += items[i];
  }
  return text;
}
