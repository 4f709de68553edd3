#include "base/code_page.h"

using utf8::code_point;
using utf8::sequence_size;

namespace {

// The characters of code page 437 for the bytes 0x80 to 0xFF, in the order
// of the DOS character chart.
constexpr char32_t kHigh[128] = {
    // Accented capitals and small letters.
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80..87
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88..8F
    // More letters, then cent, pound, yen, peseta and florin.
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90..97
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98..9F
    // Letters, the ordinals, the inverted question mark, two negation signs,
    // fractions, the inverted exclamation mark and the guillemets.
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0..A7
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8..AF
    // The shades, box drawing from B3 to DA, and the blocks from DB.
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0..B7
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8..BF
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0..C7
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8..CF
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0..D7
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8..DF
    // Greek letters (the sharp s at E1, the micro sign at E6) and signs.
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0..E7
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8..EF
    // More signs, the black square and the no-break space.
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0..F7
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8..FF
};

// Each byte stands for a character of its own, none of them ASCII (which
// the bytes below 0x80 stand for) and each written in two or three bytes
// of UTF-8, so that the way back is a search of the same table.
constexpr bool each_once_above_ascii() {
  for (int i = 0; i < 128; ++i) {
    if (kHigh[i] < 0x80 || kHigh[i] > 0xFFFF ||
        (kHigh[i] >= 0xD800 && kHigh[i] <= 0xDFFF)) {
      return false;
    }
    for (int j = 0; j < i; ++j) {
      if (kHigh[j] == kHigh[i]) {
        return false;
      }
    }
  }
  return true;
}
static_assert(each_once_above_ascii());

// The byte for a character above ASCII, or -1 when the code page lacks it.
int byte_for(uint32_t code) {
  for (int i = 0; i < 128; ++i) {
    if (kHigh[i] == code) {
      return 0x80 + i;
    }
  }
  return -1;
}

// Converts UTF-8 towards the code page, appending to *out.  A character the
// code page lacks, or a byte that begins no well-formed sequence, becomes
// "?" and is counted in *marks; or, when `lacking` is not null, stops the
// conversion with the offending bytes there.
void to_cp437(std::string_view utf8, std::string* out, size_t* marks,
              std::string_view* lacking) {
  const unsigned char* in = reinterpret_cast<const unsigned char*>(utf8.data());
  size_t n = utf8.size();
  size_t i = 0;
  while (i < n) {
    if (in[i] < 0x80) {
      *out += char(in[i]);
      ++i;
      continue;
    }
    size_t size = sequence_size(in + i, n - i);
    int b = -1;
    if (size == 0) {
      size = 1;
    } else {
      b = byte_for(code_point(in + i, size));
    }
    if (b < 0 && lacking != nullptr) {
      *lacking = utf8.substr(i, size);
      return;
    }
    if (b < 0) {
      *out += '?';
      ++*marks;
    } else {
      *out += char(b);
    }
    i += size;
  }
}

}  // namespace

Cp437Result utf8_to_cp437(std::string_view utf8, std::string* cp437,
                          std::string* lacking) {
  cp437->clear();
  lacking->clear();
  if (!is_utf8(utf8)) {
    return Cp437Result::kNotUtf8;
  }
  size_t marks = 0;
  std::string_view missing;
  to_cp437(utf8, cp437, &marks, &missing);
  if (!missing.empty()) {
    cp437->clear();
    lacking->assign(missing);
    return Cp437Result::kLacking;
  }
  return Cp437Result::kConverted;
}

size_t utf8_to_cp437_or_mark(std::string_view utf8, std::string* cp437) {
  size_t marks = 0;
  to_cp437(utf8, cp437, &marks, nullptr);
  return marks;
}

size_t put_cp437_high_as_utf8(unsigned char high, char* out) {
  uint32_t code = kHigh[high - 0x80];
  if (code < 0x800) {
    out[0] = char(0xC0 | (code >> 6));
    out[1] = char(0x80 | (code & 0x3F));
    return 2;
  }
  out[0] = char(0xE0 | (code >> 12));
  out[1] = char(0x80 | ((code >> 6) & 0x3F));
  out[2] = char(0x80 | (code & 0x3F));
  return 3;
}

void append_cp437_as_utf8(std::string_view cp437, std::string* utf8) {
  utf8->reserve(utf8->size() + cp437.size());
  size_t i = 0;
  while (i < cp437.size()) {
    // The ASCII up to the next high byte goes as it is, in one piece.
    size_t ascii = i;
    while (ascii < cp437.size() && (unsigned char)cp437[ascii] < 0x80) {
      ++ascii;
    }
    utf8->append(cp437.data() + i, ascii - i);
    if (ascii == cp437.size()) {
      return;
    }
    char bytes[3];
    utf8->append(bytes,
                 put_cp437_high_as_utf8((unsigned char)cp437[ascii], bytes));
    i = ascii + 1;
  }
}

std::string cp437_to_utf8(std::string_view cp437) {
  std::string utf8;
  append_cp437_as_utf8(cp437, &utf8);
  return utf8;
}
