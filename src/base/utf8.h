// UTF-8, as the operator's terminal and many lists published today speak
// it: checked strictly and cut by characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Whether `bytes` is well-formed UTF-8: shortest forms only, no surrogates
// (U+D800..U+DFFF), nothing above U+10FFFF, no sequence cut short at the end.
bool is_utf8(std::string_view bytes);

// The same check over a text that arrives in pieces (a sequence may be split
// between two pieces), a byte at a time.
class Utf8Check {
 public:
  void add(std::string_view piece);
  // True when every piece so far, taken together and ended here, is UTF-8.
  bool valid() const;
  // True when any byte of 0x80 or above was seen.
  bool any_high() const;

 private:
  // Once a byte breaks the text, nothing after it can mend it.
  bool broken_ = false;
  bool any_high_ = false;
  // Continuation bytes still owed by the sequence under way.
  uint8_t owed_ = 0;
  // The range the next continuation byte must fall in.  It is narrower than
  // 0x80..0xBF only right after the lead bytes E0, ED, F0 and F4, where it
  // keeps out overlong forms, surrogates and values above U+10FFFF.
  uint8_t next_low_ = 0x80;
  uint8_t next_high_ = 0xBF;
};

// The first `n` characters of a UTF-8 text (never cuts inside a sequence).
std::string_view utf8_prefix(std::string_view text, size_t n);

// The pieces the check and the code page's conversions share.
namespace utf8 {
// The length of the well-formed sequence at the start of p[0..n), n > 0,
// or 0 when the bytes there begin none.
size_t sequence_size(const unsigned char* p, size_t n);
// The character a well-formed sequence of `size` bytes, two to four, encodes.
uint32_t code_point(const unsigned char* p, size_t size);
}  // namespace utf8
