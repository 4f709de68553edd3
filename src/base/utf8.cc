#include "base/utf8.h"

#include <bit>
#include <cstring>

namespace utf8 {
namespace {

// Text from the board and from the terminal is mostly ASCII, so every loop
// here first skips a run of ASCII bytes a word at a time.
constexpr uint64_t kHighBits = 0x8080808080808080u;

// The index of the first byte of 0x80 or above in an 8-byte word loaded
// with memcpy; `high` is that word masked with kHighBits and is not zero.
size_t first_high(uint64_t high) {
  if constexpr (std::endian::native == std::endian::little) {
    return size_t(std::countr_zero(high)) / 8;
  } else {
    return size_t(std::countl_zero(high)) / 8;
  }
}

// What a byte of 0x80 or above that begins a sequence asks of the bytes
// after it, following the table of well-formed sequences in the Unicode
// standard: how many continuation bytes it needs, and the range the first
// of them must fall in (the others are always 0x80..0xBF).  False for bytes
// that begin no sequence: continuation bytes, C0 and C1 (which could only
// begin overlong forms of ASCII) and F5 to FF (beyond U+10FFFF).
bool lead_byte(unsigned char c, uint8_t* owed, uint8_t* low, uint8_t* high) {
  *low = 0x80;
  *high = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    *owed = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    *owed = 2;
    if (c == 0xE0) {
      *low = 0xA0;  // Below is an overlong form of U+0000..U+07FF.
    } else if (c == 0xED) {
      *high = 0x9F;  // Above are the surrogates U+D800..U+DFFF.
    }
  } else if (c >= 0xF0 && c <= 0xF4) {
    *owed = 3;
    if (c == 0xF0) {
      *low = 0x90;  // Below is an overlong form of U+0000..U+FFFF.
    } else if (c == 0xF4) {
      *high = 0x8F;  // Above lies U+110000 and beyond.
    }
  } else {
    return false;
  }
  return true;
}

}  // namespace

// How many bytes from the start of p[0..n) are ASCII.
size_t ascii_run(const unsigned char* p, size_t n) {
  size_t i = 0;
  while (n - i >= 16) {
    uint64_t a;
    uint64_t b;
    std::memcpy(&a, p + i, 8);
    std::memcpy(&b, p + i + 8, 8);
    if (((a | b) & kHighBits) != 0) {
      if ((a & kHighBits) != 0) {
        return i + first_high(a & kHighBits);
      }
      return i + 8 + first_high(b & kHighBits);
    }
    i += 16;
  }
  if (n - i >= 8) {
    uint64_t a;
    std::memcpy(&a, p + i, 8);
    if ((a & kHighBits) != 0) {
      return i + first_high(a & kHighBits);
    }
    i += 8;
  }
  while (i < n && p[i] < 0x80) {
    ++i;
  }
  return i;
}

// The length of the well-formed sequence at the start of p[0..n), n > 0,
// or 0 when the bytes there begin none.
size_t sequence_size(const unsigned char* p, size_t n) {
  if (p[0] < 0x80) {
    return 1;
  }
  uint8_t owed;
  uint8_t low;
  uint8_t high;
  if (!lead_byte(p[0], &owed, &low, &high) || n <= owed) {
    return 0;
  }
  if (p[1] < low || p[1] > high) {
    return 0;
  }
  for (size_t i = 2; i <= owed; ++i) {
    if (p[i] < 0x80 || p[i] > 0xBF) {
      return 0;
    }
  }
  return size_t(owed) + 1;
}

// The character a well-formed sequence of `size` bytes, two to four, encodes.
uint32_t code_point(const unsigned char* p, size_t size) {
  uint32_t code = p[0] & (0x7F >> size);
  for (size_t i = 1; i < size; ++i) {
    code = (code << 6) | (p[i] & 0x3F);
  }
  return code;
}

}  // namespace utf8

using utf8::ascii_run;
using utf8::sequence_size;

void Utf8Check::add(std::string_view piece) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(piece.data());
  size_t n = piece.size();
  size_t i = 0;
  while (i < n && !broken_) {
    if (owed_ == 0) {
      i += ascii_run(p + i, n - i);
      if (i == n) {
        break;
      }
      any_high_ = true;
      if (!utf8::lead_byte(p[i], &owed_, &next_low_, &next_high_)) {
        broken_ = true;
      }
    } else if (p[i] < next_low_ || p[i] > next_high_) {
      broken_ = true;
    } else {
      --owed_;
      next_low_ = 0x80;
      next_high_ = 0xBF;
    }
    ++i;
  }
}

bool Utf8Check::valid() const { return !broken_ && owed_ == 0; }

bool Utf8Check::any_high() const { return any_high_; }

bool is_utf8(std::string_view bytes) {
  Utf8Check check;
  check.add(bytes);
  return check.valid();
}

size_t utf8_length(std::string_view text) {
  size_t count = 0;
  for (char c : text) {
    count += ((unsigned char)c & 0xC0) != 0x80;
  }
  return count;
}

std::string_view utf8_prefix(std::string_view text, size_t n) {
  size_t count = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (((unsigned char)text[i] & 0xC0) != 0x80) {
      if (count == n) {
        return text.substr(0, i);
      }
      ++count;
    }
  }
  return text;
}
