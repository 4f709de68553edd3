// ASCII text helpers.  Upper- and lower-casing touch only the letters a to z
// and A to Z, and white space is tab, line feed, vertical tab, form feed,
// carriage return and space: never the locale's idea of either.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/folders.h"

inline bool is_white(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

inline char upper_ascii(char c) {
  return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

inline char lower_ascii(char c) {
  return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

std::string upper_cased(std::string_view text);

// True when `a` and `b` differ at most in the case of their letters.
// Texts mostly stand in the same case, as a board's tags in capitals: their
// bytes are compared as they are first.  Inline, as the pass asks it of
// every record.
inline bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  if (a == b) {
    return true;
  }
  for (size_t i = 0; i < a.size(); ++i) {
    if (upper_ascii(a[i]) != upper_ascii(b[i])) {
      return false;
    }
  }
  return true;
}

// Remove trailing or leading white space in place; return the same text.
std::string& trim_trailing(std::string& text);
std::string& trim_leading(std::string& text);

// A text taken from a file as it may be shown: a tab as a space, and every
// other control byte (below 0x20, and 0x7F) as "?", so that a file can
// never send the terminal a command.  Other bytes are kept.
std::string shown(std::string_view text);

// A path cut after its last folder separator (kFolderSeparators: the slash;
// on Windows also the backslash and a drive's colon): the folder with its
// separator ("" for a bare name) and the name in it.  On POSIX a backslash
// is an ordinary character.
struct PathParts {
  std::string_view folder;
  std::string_view name;
};
PathParts split_path(std::string_view path);

// The same, as views.
std::string_view trimmed_trailing(std::string_view text);
std::string_view trimmed_leading(std::string_view text);

// Items joined as a sentence lists them: "a", "a and b", "a, b and c".
std::string listed(const std::vector<std::string>& items);
