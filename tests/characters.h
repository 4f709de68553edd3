// What the tests of text between the board's code page 437 and the
// operator's terminal share (characters_test.cc, characters_posix_test.cc).
#pragma once

#include <string>
#include <vector>

namespace {

// Record 3 of the demo board is HOLYSMOKE; its description field starts at
// the record's first byte.
constexpr size_t kHolysmoke = 3 * 512;

// Overwrites the bytes at `at` of `dat` with `bytes`.
inline void put(std::string* dat, size_t at, const std::string& bytes) {
  dat->replace(at, bytes.size(), bytes);
}

inline std::string field_of(const std::string& dat, size_t at, size_t width) {
  std::string f = dat.substr(at, width);
  return f.substr(0, f.find('\0'));
}

// A text typed as -u, and what a UTF-8 locale writes of it (or the
// refusal).
struct TypedText {
  const char* name;
  std::string typed;
  std::string in_utf8;  // written under C.UTF-8, or the refusal
  bool refused;
  bool not_utf8 = false;  // bytes that are not UTF-8 at all
};

inline std::vector<TypedText> typed_texts() {
  return {
      {"ASCII", "Monkey Business", "Monkey Business", false},
      {"accented letters", "Caf\xc3\xa9 M\xc3\xbcller", "Caf\x82 M\x81ller",
       false},
      {"box drawing", "\xe2\x95\x90\xe2\x95\x90\xe2\x95\x90", "\xcd\xcd\xcd",
       false},
      {"a character the code page lacks", "5 \xe2\x82\xac",
       "\nDescription (-u) holds a character code page 437 lacks: "
       "\xe2\x82\xac\n",
       true},
      {"bytes that are not UTF-8", "Caf\x82",
       "\nDescription (-u) is not UTF-8 text\n", true, true},
      {"68 x and an accented letter: cut as one character",
       std::string(68, 'x') + "\xc3\xa9!", std::string(68, 'x') + "\x82",
       false},
  };
}

}  // namespace
