#include "base/code_page.h"

#include <iconv.h>

#include <algorithm>
#include <cstring>

using utf8::ascii_run;
using utf8::code_point;
using utf8::sequence_size;

namespace {

// Code page 437 as the C library's iconv has it, asked once per run of the
// tool.  The bytes 0x80 to 0xFF are few enough to hold in a table, so bulk
// conversion is a lookup per byte rather than a call into iconv.  The way
// back is the same table turned round, indexed by character: every
// character of the code page lies below U+2600 (the last, the black square,
// is U+25A0), so that index takes under ten kilobytes.  A character not
// found in it is put to iconv itself, so that the answer stays iconv's even
// should iconv take a character that no byte reads as.
//
// Should the system have no converter for IBM437, every byte above 0x7F
// reads as U+FFFD and the code page holds no character above U+007F.
class CodePage {
 public:
  // The UTF-8 for a byte: two or three bytes, as no character that needs
  // four could stand for a byte of the DOS character set.
  struct Glyph {
    char bytes[4];
    uint8_t size;
  };

  CodePage() {
    to_cp437_ = iconv_open("IBM437", "UTF-8");
    iconv_t from_cp437 = iconv_open("UTF-8", "IBM437");
    for (int b = 0x80; b <= 0xFF; ++b) {
      Glyph& glyph = glyphs_[b - 0x80];
      char in = char(b);
      const unsigned char* seq =
          reinterpret_cast<const unsigned char*>(glyph.bytes);
      if (from_cp437 == iconv_t(-1) ||
          !convert(from_cp437, &in, 1, glyph.bytes, 3, &glyph.size) ||
          glyph.size == 0 || sequence_size(seq, glyph.size) != glyph.size) {
        std::memcpy(glyph.bytes, "\xEF\xBF\xBD", 3);
        glyph.size = 3;
        continue;
      }
      uint32_t code = glyph.size == 1 ? seq[0] : code_point(seq, glyph.size);
      if (code < 0x80 || code >= kBackLimit || back_[code] != 0) {
        continue;
      }
      // What iconv gives for the character going the other way, which is
      // the byte itself unless the C library's two tables disagree.
      int back = ask_iconv(seq, glyph.size);
      if (back >= 0x80) {
        back_[code] = uint8_t(back);
      }
    }
    if (from_cp437 != iconv_t(-1)) {
      iconv_close(from_cp437);
    }
  }

  ~CodePage() {
    if (to_cp437_ != iconv_t(-1)) {
      iconv_close(to_cp437_);
    }
  }

  CodePage(const CodePage&) = delete;
  CodePage& operator=(const CodePage&) = delete;

  const Glyph& glyph(unsigned char b) const { return glyphs_[b - 0x80]; }

  // The code page byte for the well-formed sequence of `size` bytes at
  // `seq` (not ASCII), or -1 when the code page lacks it.
  int byte_for(const unsigned char* seq, size_t size) const {
    uint32_t code = code_point(seq, size);
    if (code < kBackLimit && back_[code] != 0) {
      return back_[code];
    }
    return ask_iconv(seq, size);
  }

 private:
  static constexpr uint32_t kBackLimit = 0x2600;

  // Converts in[0..in_size) whole with `cd` into out, setting *out_size;
  // false when iconv refuses any of it or substitutes anything for it.
  static bool convert(iconv_t cd, const char* in, size_t in_size, char* out,
                      size_t out_room, uint8_t* out_size) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in_at = const_cast<char*>(in);
    size_t in_left = in_size;
    char* out_at = out;
    size_t out_left = out_room;
    size_t done = iconv(cd, &in_at, &in_left, &out_at, &out_left);
    // A count above zero is of characters iconv replaced by something it
    // deemed near enough; the code page does not hold those either.
    if (done != 0 || in_left != 0 ||
        iconv(cd, nullptr, nullptr, &out_at, &out_left) == size_t(-1)) {
      return false;
    }
    *out_size = uint8_t(out_at - out);
    return true;
  }

  int ask_iconv(const unsigned char* seq, size_t size) const {
    if (to_cp437_ == iconv_t(-1)) {
      return -1;
    }
    char out[8];
    uint8_t out_size;
    if (!convert(to_cp437_, reinterpret_cast<const char*>(seq), size, out,
                 sizeof out, &out_size) ||
        out_size != 1) {
      return -1;
    }
    return (unsigned char)out[0];
  }

  iconv_t to_cp437_;
  Glyph glyphs_[128] = {};
  // The byte for each character below kBackLimit, or 0 for none.
  uint8_t back_[kBackLimit] = {};
};

// Built on first use, so that a run that meets only ASCII never opens iconv.
const CodePage& code_page() {
  static const CodePage page;
  return page;
}

// Converts UTF-8 towards the code page into out, which has room for
// `n` bytes (the output is never longer than the input).  A character the
// code page lacks, or a byte that begins no well-formed sequence, becomes
// "?" and is counted in *marks; or, when `lacking` is not null, stops the
// conversion with the offending bytes there.  Returns the bytes written.
size_t to_cp437(const unsigned char* in, size_t n, char* out, size_t* marks,
                std::string_view* lacking) {
  if (n == 0) {
    return 0;
  }
  size_t i = ascii_run(in, n);
  std::memcpy(out, in, i);
  size_t written = i;
  if (i == n) {
    return written;
  }
  const CodePage& page = code_page();
  while (i < n) {
    size_t run = ascii_run(in + i, n - i);
    std::memcpy(out + written, in + i, run);
    i += run;
    written += run;
    while (i < n && in[i] >= 0x80) {
      size_t size = sequence_size(in + i, n - i);
      int b = -1;
      if (size == 0) {
        size = 1;
      } else {
        b = page.byte_for(in + i, size);
      }
      if (b < 0 && lacking != nullptr) {
        *lacking =
            std::string_view(reinterpret_cast<const char*>(in + i), size);
        return written;
      }
      if (b < 0) {
        out[written++] = '?';
        ++*marks;
      } else {
        out[written++] = char(b);
      }
      i += size;
    }
  }
  return written;
}

}  // namespace

Cp437Result utf8_to_cp437(std::string_view utf8, std::string* cp437,
                          std::string* lacking) {
  cp437->clear();
  lacking->clear();
  if (!is_utf8(utf8)) {
    return Cp437Result::kNotUtf8;
  }
  cp437->resize(utf8.size());
  size_t marks = 0;
  std::string_view missing;
  size_t written = to_cp437(reinterpret_cast<const unsigned char*>(utf8.data()),
                            utf8.size(), cp437->data(), &marks, &missing);
  if (!missing.empty()) {
    cp437->clear();
    lacking->assign(missing);
    return Cp437Result::kLacking;
  }
  cp437->resize(written);
  return Cp437Result::kConverted;
}

size_t utf8_to_cp437_or_mark(std::string_view utf8, std::string* cp437) {
  size_t old = cp437->size();
  cp437->resize(old + utf8.size());
  size_t marks = 0;
  size_t written = to_cp437(reinterpret_cast<const unsigned char*>(utf8.data()),
                            utf8.size(), cp437->data() + old, &marks, nullptr);
  cp437->resize(old + written);
  return marks;
}

void append_cp437_as_utf8(std::string_view cp437, std::string* utf8) {
  const unsigned char* in =
      reinterpret_cast<const unsigned char*>(cp437.data());
  size_t n = cp437.size();
  size_t i = ascii_run(in, n);
  utf8->append(cp437.data(), i);
  if (i == n) {
    return;
  }
  // The rest goes in blocks, each written into room for its worst case of
  // three bytes of UTF-8 a byte, so that the room made and given back stays
  // small beside the text.  Each glyph is copied as four bytes whatever its
  // size, so the room has one byte more than the worst case.
  constexpr size_t kBlock = 16384;
  const CodePage& page = code_page();
  while (i < n) {
    size_t block_end = std::min(n, i + kBlock);
    size_t written = utf8->size();
    utf8->resize(written + 3 * (block_end - i) + 1);
    char* out = utf8->data();
    while (i < block_end) {
      size_t run = ascii_run(in + i, block_end - i);
      std::memcpy(out + written, in + i, run);
      i += run;
      written += run;
      while (i < block_end && in[i] >= 0x80) {
        const CodePage::Glyph& glyph = page.glyph(in[i]);
        std::memcpy(out + written, glyph.bytes, sizeof glyph.bytes);
        written += glyph.size;
        ++i;
      }
    }
    utf8->resize(written);
  }
}

std::string cp437_to_utf8(std::string_view cp437) {
  std::string utf8;
  append_cp437_as_utf8(cp437, &utf8);
  return utf8;
}

