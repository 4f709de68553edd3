#include "base/utf8.h"

namespace utf8 {
namespace {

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

void Utf8Check::add(std::string_view piece) {
  // A piece of ASCII alone, as most of a list is, needs no look at each
  // byte's place in a sequence: one pass that gathers the bits of all its
  // bytes tells.
  if (owed_ == 0) {
    unsigned char any = 0;
    for (char c : piece) {
      any |= (unsigned char)c;
    }
    if (any < 0x80) {
      return;
    }
  }
  // The state is kept in locals while the piece is read: the piece's bytes
  // are chars, which the compiler must take to alias the members, and would
  // read them again for every byte.
  bool broken = broken_;
  bool any_high = any_high_;
  uint8_t owed = owed_;
  uint8_t low = next_low_;
  uint8_t high = next_high_;
  for (size_t i = 0; i < piece.size() && !broken; ++i) {
    unsigned char c = (unsigned char)piece[i];
    if (owed == 0) {
      if (c < 0x80) {
        continue;
      }
      any_high = true;
      broken = !utf8::lead_byte(c, &owed, &low, &high);
    } else if (c < low || c > high) {
      broken = true;
    } else {
      --owed;
      low = 0x80;
      high = 0xBF;
    }
  }
  broken_ = broken;
  any_high_ = any_high;
  owed_ = owed;
  next_low_ = low;
  next_high_ = high;
}

bool Utf8Check::valid() const { return !broken_ && owed_ == 0; }

bool Utf8Check::any_high() const { return any_high_; }

bool is_utf8(std::string_view bytes) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t n = bytes.size();
  size_t i = 0;
  while (i < n) {
    size_t size = utf8::sequence_size(p + i, n - i);
    if (size == 0) {
      return false;
    }
    i += size;
  }
  return true;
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
