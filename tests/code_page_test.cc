/*
 * Holds the code page 437 conversions, the UTF-8 check and the cut by characters against three
 * kinds of expectation: tables written out by hand, loops over bytes, characters and cutting
 * places, and the C library's iconv where it has the converter. The table of typed texts drives
 * both the conversion test and the one that feeds the check in pieces. A generated long text, with
 * its character starts marked, drives the tests of cuts, broken bytes and prefixes. The tests
 * share only constant data, so they can run in any order.
 */
#include "base/code_page.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Bytes as hexadecimal pairs, so that a failure shows what it got.
std::string hex(std::string_view bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (char c : bytes) {
    // Where char is signed, '\x82' is -126 and its shift by four would give a negative index into
    // kDigits; as an unsigned byte it gives 8 and 2, so "82".
    unsigned char b = (unsigned char)c;
    if (!text.empty()) {
      text += ' ';
    }
    text += kDigits[b >> 4];
    text += kDigits[b & 0x0F];
  }
  return text;
}

// How many characters a text holds: each byte that is not a continuation
// byte begins one.
size_t characters_in(std::string_view text) {
  size_t count = 0;
  for (char c : text) {
    // The mask keeps the top two bits, which are 10 in a continuation byte. For "é", C3 masks to
    // C0 and counts, A9 masks to 80 and does not, which makes one character. The text is not
    // checked, so stray continuation bytes add nothing.
    count += ((unsigned char)c & 0xC0) != 0x80;
  }
  return count;
}

// The cast matters here too: a signed char is never 0x80 or more, so without it no byte would be
// found.
bool has_high_byte(std::string_view bytes) {
  return std::any_of(bytes.begin(), bytes.end(),
                     [](char c) { return (unsigned char)c >= 0x80; });
}

// Texts as the operator might type them at the terminal, and what the
// board's files hold for each.  The code page bytes are those of the DOS
// character chart.
struct Typed {
  const char* name;
  std::string utf8;
  Cp437Result result;
  // The expected bytes, filled in only for kConverted; in the other two cases the output must come
  // back empty.
  std::string cp437;
  // The UTF-8 bytes of the first character without a place in the code page, filled in only for
  // kLacking.
  std::string lacking;
};

// Texts with a NUL inside are built with an explicit length, here 12, because a plain literal
// would end at the NUL. Bytes that are not UTF-8 outrank a lacking character, even one that stands
// before them: "€\xC3" is kNotUtf8 and names nothing as lacking.
const Typed kTyped[] = {
    {"empty", "", Cp437Result::kConverted, "", ""},
    {"ASCII", "FIDONET.ECU Area 7", Cp437Result::kConverted,
     "FIDONET.ECU Area 7", ""},
    {"control characters and NUL", std::string("\t\r\n\x1b[0m\x7f\0end", 12),
     Cp437Result::kConverted, std::string("\t\r\n\x1b[0m\x7f\0end", 12), ""},
    {"accented letters", "Café Müller", Cp437Result::kConverted,
     "\x43\x61\x66\x82\x20\x4D\x81\x6C\x6C\x65\x72", ""},
    {"more accents", "Ç è Ö ¿", Cp437Result::kConverted,
     "\x80\x20\x8A\x20\x99\x20\xA8", ""},
    {"box drawing", "═══", Cp437Result::kConverted, "\xCD\xCD\xCD", ""},
    {"box corners and shades", "╔═╗░▒▓█", Cp437Result::kConverted,
     "\xC9\xCD\xBB\xB0\xB1\xB2\xDB", ""},
    {"Greek letters and symbols", "αßΣµ±≥÷°√²■", Cp437Result::kConverted,
     "\xE0\xE1\xE4\xE6\xF1\xF2\xF6\xF8\xFB\xFD\xFE", ""},
    {"currency", "¢£¥₧ƒ", Cp437Result::kConverted, "\x9B\x9C\x9D\x9E\x9F", ""},
    {"no-break space", "\u00A0", Cp437Result::kConverted, "\xFF", ""},
    // Characters the code page has no place for.
    {"euro sign", "€", Cp437Result::kLacking, "", "€"},
    {"the first of two lacking", "5 € oder 5 ☺", Cp437Result::kLacking, "",
     "€"},
    {"lacking between box drawing", "═☺═", Cp437Result::kLacking, "", "☺"},
    {"C1 control U+0080", "\xC2\x80", Cp437Result::kLacking, "", "\xC2\x80"},
    {"shortest three-byte U+0800", "\xE0\xA0\x80", Cp437Result::kLacking, "",
     "\xE0\xA0\x80"},
    {"just below the surrogates", "\xED\x9F\xBF", Cp437Result::kLacking, "",
     "\xED\x9F\xBF"},
    {"just above the surrogates", "\xEE\x80\x80", Cp437Result::kLacking, "",
     "\xEE\x80\x80"},
    {"four-byte emoji", "ok 😀", Cp437Result::kLacking, "", "😀"},
    {"shortest four-byte U+10000", "\xF0\x90\x80\x80", Cp437Result::kLacking,
     "", "\xF0\x90\x80\x80"},
    {"last character U+10FFFF", "\xF4\x8F\xBF\xBF", Cp437Result::kLacking, "",
     "\xF4\x8F\xBF\xBF"},
    // Bytes that are not UTF-8.
    {"lone C3", "\xC3", Cp437Result::kNotUtf8, "", ""},
    {"C3 before ASCII", "\xC3Z", Cp437Result::kNotUtf8, "", ""},
    {"overlong slash C0 AF", "\xC0\xAF", Cp437Result::kNotUtf8, "", ""},
    {"overlong C1 BF", "\xC1\xBF", Cp437Result::kNotUtf8, "", ""},
    {"overlong three-byte", "\xE0\x9F\xBF", Cp437Result::kNotUtf8, "", ""},
    {"overlong four-byte", "\xF0\x8F\xBF\xBF", Cp437Result::kNotUtf8, "", ""},
    {"surrogate ED A0 80", "\xED\xA0\x80", Cp437Result::kNotUtf8, "", ""},
    {"last surrogate ED BF BF", "\xED\xBF\xBF", Cp437Result::kNotUtf8, "", ""},
    {"above U+10FFFF", "\xF4\x90\x80\x80", Cp437Result::kNotUtf8, "", ""},
    {"lead byte F5", "\xF5\x80\x80\x80", Cp437Result::kNotUtf8, "", ""},
    {"byte FF", "ok\xFF", Cp437Result::kNotUtf8, "", ""},
    {"stray continuation byte", "a\x80z", Cp437Result::kNotUtf8, "", ""},
    {"three-byte cut at the end", "Café ═\xE2\x95", Cp437Result::kNotUtf8, "",
     ""},
    {"four-byte cut at the end", "\xF0\x9F\x98", Cp437Result::kNotUtf8, "", ""},
    {"code page bytes themselves", "Caf\x82", Cp437Result::kNotUtf8, "", ""},
    {"Latin-1 text", "Caf\xE9 M\xFCller", Cp437Result::kNotUtf8, "", ""},
    {"broken after a lacking character", "€\xC3", Cp437Result::kNotUtf8, "",
     ""},
};

TEST(CodePage, TypedTextsConvertOrAreRefused) {
  for (const Typed& c : kTyped) {
    // Left-overs that the conversion must replace.
    std::string cp437 = "old";
    std::string lacking = "old";
    EXPECT_EQ(utf8_to_cp437(c.utf8, &cp437, &lacking), c.result) << c.name;
    EXPECT_EQ(hex(cp437), hex(c.cp437)) << c.name;
    EXPECT_EQ(lacking, c.lacking) << c.name;
    // A lacking character is still well-formed UTF-8, so is_utf8 must accept kLacking texts and
    // refuse only the kNotUtf8 ones.
    EXPECT_EQ(is_utf8(c.utf8), c.result != Cp437Result::kNotUtf8) << c.name;
    // Only a converted text has code page bytes to read back. For it the marking conversion must
    // give the same bytes and report no marks.
    if (c.result == Cp437Result::kConverted) {
      EXPECT_EQ(cp437_to_utf8(c.cp437), c.utf8) << c.name;
      // Starts empty, unlike the two strings above, because utf8_to_cp437_or_mark appends to its
      // output while utf8_to_cp437 replaces it.
      std::string marked;
      EXPECT_EQ(utf8_to_cp437_or_mark(c.utf8, &marked), 0u) << c.name;
      EXPECT_EQ(hex(marked), hex(c.cp437)) << c.name;
    }
  }
}

// Each byte from the DOS character chart, as the terminal shows it.
TEST(CodePage, HighBytesReadAsTheirCharacters) {
  struct Case {
    const char* name;
    char byte;
    const char* utf8;
  } cases[] = {
      {"C cedilla", '\x80', "Ç"},       {"e acute", '\x82', "é"},
      {"cent sign", '\x9B', "¢"},       {"peseta sign", '\x9E', "₧"},
      {"light shade", '\xB0', "░"},     {"double horizontal", '\xCD', "═"},
      {"full block", '\xDB', "█"},      {"alpha", '\xE0', "α"},
      {"sharp s", '\xE1', "ß"},         {"micro sign", '\xE6', "µ"},
      {"bullet operator", '\xF9', "∙"}, {"middle dot", '\xFA', "·"},
      {"black square", '\xFE', "■"},    {"no-break space", '\xFF', "\u00A0"},
  };
  for (const Case& c : cases) {
    std::string text(1, c.byte);
    EXPECT_EQ(cp437_to_utf8(text), c.utf8) << c.name;
    // The text put there beforehand shows that append_cp437_as_utf8 adds at the end and leaves
    // what it finds alone.
    std::string appended = "Area: ";
    append_cp437_as_utf8(text, &appended);
    EXPECT_EQ(appended, std::string("Area: ") + c.utf8) << c.name;
  }
}

// Needs no outside table: each byte from 80 to FF must read as one well-formed character outside
// ASCII, unlike that of any other high byte, and both conversions back must return the byte.
TEST(CodePage, EveryHighByteRoundTrips) {
  std::set<std::string> seen;
  // The counter is an int because an unsigned char would wrap from FF to 0 and the loop would not
  // end.
  for (int b = 0x80; b <= 0xFF; ++b) {
    std::string name = "byte " + hex(std::string(1, char(b)));
    std::string byte(1, char(b));
    std::string utf8 = cp437_to_utf8(byte);
    EXPECT_TRUE(is_utf8(utf8)) << name;
    EXPECT_EQ(characters_in(utf8), 1u) << name;
    EXPECT_TRUE(has_high_byte(utf8)) << name;
    // insert reports false in second when the text is already in the set, which means that two
    // bytes read as the same character.
    EXPECT_TRUE(seen.insert(utf8).second) << name << " reads as another byte";
    std::string back;
    std::string lacking;
    EXPECT_EQ(utf8_to_cp437(utf8, &back, &lacking), Cp437Result::kConverted)
        << name;
    EXPECT_EQ(hex(back), hex(byte)) << name;
    std::string marked;
    EXPECT_EQ(utf8_to_cp437_or_mark(utf8, &marked), 0u) << name;
    EXPECT_EQ(hex(marked), hex(byte)) << name;
  }
}

// Every one of the 256 bytes, in runs of ASCII of every length from 0 to 40.
std::string all_bytes_in_runs() {
  std::string text;
  for (int b = 0; b < 256; ++b) {
    text += char(b);
    // Byte 0x82 is 130, so it is followed by 130 % 41 = 7 letters, each 'a' as 130 % 26 is 0. The
    // 128 high bytes alone go through every run length at least three times.
    text.append(size_t(b % 41), char('a' + b % 26));
  }
  return text;
}

// Converts `in` whole with iconv, as a second opinion; false when iconv
// refuses any of it.
bool iconv_whole(const char* to, const char* from, std::string_view in,
                 std::string* out) {
  iconv_t cd = iconv_open(to, from);
  if (cd == iconv_t(-1)) {
    return false;
  }
  // Four bytes for each input byte is room enough both ways: a code page byte becomes at most
  // three bytes of UTF-8, as √ does, and UTF-8 does not grow on the way to one byte per character.
  out->assign(in.size() * 4, '\0');
  // iconv takes its input through a pointer to non-const char but only moves that pointer along;
  // the bytes stay as they are.
  char* in_at = const_cast<char*>(in.data());
  size_t in_left = in.size();
  char* out_at = out->data();
  size_t out_left = out->size();
  // The result is size_t(-1) on an error, otherwise the number of characters converted in a way
  // that cannot be reversed. Asking for 0 below therefore also refuses a text in which iconv put a
  // look-alike.
  size_t done = iconv(cd, &in_at, &in_left, &out_at, &out_left);
  iconv_close(cd);
  // iconv lowers out_left by what it wrote, so this cuts off the unused zero bytes. After a
  // failure the string holds whatever was converted up to then.
  out->resize(out->size() - out_left);
  return done == 0 && in_left == 0;
}

// Whether the C library's iconv has code page 437 both ways.  The table in
// the code stands on its own; iconv is only a second opinion on it.
bool iconv_has_cp437() {
  for (const auto& [to, from] :
       {std::pair{"UTF-8", "IBM437"}, std::pair{"IBM437", "UTF-8"}}) {
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1)) {
      return false;
    }
    // Each descriptor that was opened is closed again, as only the answer of iconv_open matters
    // here.
    iconv_close(cd);
  }
  return true;
}

constexpr const char* kNoIconv =
    "the C library's iconv has no IBM437 converter to hold the table against";

// Each of the 256 bytes reads as the character iconv gives for it, and that
// character goes back to the byte in both.
TEST(CodePage, EveryByteAsIconvHasIt) {
  if (!iconv_has_cp437()) {
    GTEST_SKIP() << kNoIconv;
  }
  for (int b = 0; b <= 0xFF; ++b) {
    std::string name = "byte " + hex(std::string(1, char(b)));
    std::string byte(1, char(b));
    std::string expected_utf8;
    // Stops the test on failure, since everything below is compared with expected_utf8.
    ASSERT_TRUE(iconv_whole("UTF-8", "IBM437", byte, &expected_utf8)) << name;
    EXPECT_EQ(hex(cp437_to_utf8(byte)), hex(expected_utf8)) << name;
    std::string expected_back;
    ASSERT_TRUE(iconv_whole("IBM437", "UTF-8", expected_utf8, &expected_back))
        << name;
    // Checks iconv against itself first, so that a converter that does not round-trip shows up as
    // iconv's doing and not the table's.
    EXPECT_EQ(hex(expected_back), hex(byte)) << name << " in iconv";
    std::string back;
    std::string lacking;
    EXPECT_EQ(utf8_to_cp437(expected_utf8, &back, &lacking),
              Cp437Result::kConverted)
        << name;
    EXPECT_EQ(hex(back), hex(byte)) << name;
  }
}

TEST(CodePage, LongTextsAgreeWithIconv) {
  if (!iconv_has_cp437()) {
    GTEST_SKIP() << kNoIconv;
  }
  std::string cp437 = all_bytes_in_runs();
  std::string expected_utf8;
  ASSERT_TRUE(iconv_whole("UTF-8", "IBM437", cp437, &expected_utf8));
  std::string utf8 = cp437_to_utf8(cp437);
  EXPECT_EQ(utf8, expected_utf8);
  EXPECT_TRUE(is_utf8(utf8));
  // Each code page byte is exactly one character, whether it takes one, two or three bytes in
  // UTF-8.
  EXPECT_EQ(characters_in(utf8), cp437.size());

  std::string back;
  std::string lacking;
  EXPECT_EQ(utf8_to_cp437(utf8, &back, &lacking), Cp437Result::kConverted);
  // Compared inside EXPECT_TRUE, so a failure prints the message instead of two texts of 5221
  // bytes.
  EXPECT_TRUE(back == cp437) << "the long text comes back as it was";
  std::string marked = "kept ";
  EXPECT_EQ(utf8_to_cp437_or_mark(utf8, &marked), 0u);
  EXPECT_TRUE(marked == "kept " + cp437) << "appended after what was there";
}

// The UTF-8 form of a character, written out here a second time.
std::string encoded(uint32_t code) {
  // The lead byte holds the top bits and each later byte six more. U+20AC gives E0 | 2 = E2, 80 |
  // 02 = 82 and 80 | 2C = AC. Surrogates and codes above 10FFFF are not refused here, so the
  // caller must leave them out.
  std::string bytes;
  if (code < 0x80) {
    bytes += char(code);
  } else if (code < 0x800) {
    bytes += char(0xC0 | (code >> 6));
    bytes += char(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    bytes += char(0xE0 | (code >> 12));
    bytes += char(0x80 | ((code >> 6) & 0x3F));
    bytes += char(0x80 | (code & 0x3F));
  } else {
    bytes += char(0xF0 | (code >> 18));
    bytes += char(0x80 | ((code >> 12) & 0x3F));
    bytes += char(0x80 | ((code >> 6) & 0x3F));
    bytes += char(0x80 | (code & 0x3F));
  }
  return bytes;
}

// Whatever character iconv puts in the code page, the conversion puts in
// the same place, and whatever iconv refuses, the conversion finds lacking:
// every character of the Basic Multilingual Plane and some from above it.
TEST(CodePage, EveryCharacterAsIconvHasIt) {
  if (!iconv_has_cp437()) {
    GTEST_SKIP() << kNoIconv;
  }
  std::vector<uint32_t> codes;
  for (uint32_t code = 0; code < 0x10000; ++code) {
    // Surrogates have no valid UTF-8 form; the conversion answers kNotUtf8 for them, not the
    // kLacking expected below.
    if (code < 0xD800 || code > 0xDFFF) {
      codes.push_back(code);
    }
  }
  // A step of FFF instead of 1000 changes the low bits each time, so the continuation bytes vary
  // as well. It gives 257 characters and ends at 10FF00, which is why the last code is added by
  // hand.
  for (uint32_t code = 0x10000; code <= 0x10FFFF; code += 0xFFF) {
    codes.push_back(code);
  }
  codes.push_back(0x10FFFF);
  size_t placed = 0;
  for (uint32_t code : codes) {
    std::string utf8 = encoded(code);
    // The longest name, "U+10FFFF (F4 8F BF BF)", takes 22 characters and the NUL, so it fits.
    char name[32];
    std::snprintf(name, sizeof name, "U+%04X (%s)", unsigned(code),
                  hex(utf8).c_str());
    std::string expected;
    bool takes = iconv_whole("IBM437", "UTF-8", utf8, &expected);
    std::string cp437;
    std::string lacking;
    Cp437Result result = utf8_to_cp437(utf8, &cp437, &lacking);
    if (takes) {
      ++placed;
      // ASSERT ends the test at the first disagreement; with nearly 64,000 characters, a shifted
      // table would otherwise flood the output.
      ASSERT_EQ(result, Cp437Result::kConverted) << name;
      ASSERT_EQ(hex(cp437), hex(expected)) << name;
    } else {
      ASSERT_EQ(result, Cp437Result::kLacking) << name;
      ASSERT_EQ(lacking, utf8) << name;
    }
  }
  EXPECT_EQ(placed, 256u) << "one character for each byte";
}

TEST(CodePage, CheckInPiecesAgreesWithTheWhole) {
  for (const Typed& c : kTyped) {
    // Lacking texts count as valid here, because the check looks only at the form of the bytes and
    // not at the code page.
    bool valid = c.result != Cp437Result::kNotUtf8;
    ASSERT_EQ(is_utf8(c.utf8), valid) << c.name;
    bool high = has_high_byte(c.utf8);
    size_t n = c.utf8.size();
    // Three pieces cut at every pair of places, the first or last of them
    // empty at the ends.
    for (size_t i = 0; i <= n; ++i) {
      // Starting j at i lets the middle piece be empty too. For "😀", i = 1 and j = 3 feed F0, then
      // 9F 98, then 80, so an open sequence must survive two calls.
      for (size_t j = i; j <= n; ++j) {
        Utf8Check check;
        check.add(std::string_view(c.utf8).substr(0, i));
        check.add(std::string_view(c.utf8).substr(i, j - i));
        check.add(std::string_view(c.utf8).substr(j));
        EXPECT_EQ(check.valid(), valid)
            << c.name << " cut at " << i << " and " << j;
        EXPECT_EQ(check.any_high(), high)
            << c.name << " cut at " << i << " and " << j;
      }
    }
    // The hardest split, with every sequence carried from call to call. For the empty text add is
    // never called, and the check must still be valid.
    Utf8Check bytes;
    for (char b : c.utf8) {
      bytes.add(std::string_view(&b, 1));
    }
    EXPECT_EQ(bytes.valid(), valid) << c.name << " a byte at a time";
    EXPECT_EQ(bytes.any_high(), high) << c.name << " a byte at a time";
  }
}

// One check is fed throughout, so each step builds on the one before and their order matters.
// valid() answers for the text as if it ended at that point, so it can go from false to true while
// a sequence is merely open, but not once the text is broken.
TEST(CodePage, CheckUntilEnded) {
  Utf8Check check;
  EXPECT_TRUE(check.valid()) << "nothing at all";
  EXPECT_FALSE(check.any_high()) << "nothing at all";
  check.add("Caf\xC3");
  EXPECT_FALSE(check.valid()) << "a sequence left open";
  EXPECT_TRUE(check.any_high()) << "a sequence left open";
  check.add("\xA9");
  EXPECT_TRUE(check.valid()) << "the sequence ended in the next piece";
  check.add("\xA9 and more");
  EXPECT_FALSE(check.valid()) << "a continuation byte too many";
  check.add("é");
  EXPECT_FALSE(check.valid()) << "broken text stays broken";
}

// A long text of characters of one to four bytes between runs of ASCII of
// every length from 0 to 40, marking each byte that starts a character.
struct LongText {
  std::string bytes;
  std::vector<bool> starts;  // One per byte, and one for the end.
};

LongText long_mixed_text() {
  const char* const kCharacters[] = {"é", "═", "😀", "x", "€", "ß"};
  LongText text;
  for (int run = 0; run <= 40; ++run) {
    for (int i = 0; i < run; ++i) {
      text.starts.push_back(true);
      text.bytes += char('A' + i % 26);
    }
    // The run length also picks the character: "é" follows 0 letters, "═" 1, "😀" 2, and "é" comes
    // again after 6. Sequences thus begin at many different offsets.
    std::string_view c = kCharacters[run % 6];
    for (size_t i = 0; i < c.size(); ++i) {
      text.starts.push_back(i == 0);
    }
    text.bytes += c;
  }
  // The end counts as a start, so that starts[at] can also be asked for a cut at the full length,
  // where the text is whole.
  text.starts.push_back(true);
  return text;
}

TEST(CodePage, LongTextBrokenAnywhereIsNotUtf8) {
  LongText text = long_mixed_text();
  ASSERT_TRUE(is_utf8(text.bytes));
  for (size_t at = 0; at <= text.bytes.size(); ++at) {
    std::string_view cut = std::string_view(text.bytes).substr(0, at);
    // A cut leaves well-formed text exactly where a character begins, since every character before
    // it is then complete.
    EXPECT_EQ(is_utf8(cut), bool(text.starts[at])) << "cut at " << at;
    Utf8Check halves;
    // The halves often meet inside a character, so the check must carry the open sequence over
    // into the second half.
    halves.add(cut.substr(0, at / 2));
    halves.add(cut.substr(at / 2));
    EXPECT_EQ(halves.valid(), bool(text.starts[at])) << "cut at " << at;
  }
  for (size_t at = 0; at < text.bytes.size(); ++at) {
    std::string ff = text.bytes;
    // FF occurs nowhere in UTF-8, so it breaks the text in whatever place it lands.
    ff[at] = '\xFF';
    EXPECT_FALSE(is_utf8(ff)) << "FF at " << at;
    std::string stray = text.bytes;
    // Before a character this byte belongs to nothing. Inside one it upsets the sequence: "é"
    // becomes C3 80 A9, where C3 80 is complete and A9 is left over.
    stray.insert(at, "\x80");
    EXPECT_FALSE(is_utf8(stray)) << "continuation byte inserted at " << at;
    if (text.starts[at]) {
      std::string more = text.bytes;
      more.insert(at, "é");
      EXPECT_TRUE(is_utf8(more)) << "é inserted at " << at;
    }
  }
}

TEST(CodePage, OneHighByteInAsciiIsSeenWherever) {
  const std::string ascii(100, 'a');
  Utf8Check plain;
  plain.add(ascii);
  EXPECT_FALSE(plain.any_high()) << "ASCII only";
  EXPECT_TRUE(plain.valid()) << "ASCII only";
  for (size_t at = 0; at < ascii.size(); ++at) {
    std::string lone = ascii;
    // C3 asks for one continuation byte and gets an 'a', or at the last place the end of the text.
    // any_high must report it even though the text is not valid.
    lone[at] = '\xC3';
    Utf8Check check;
    check.add(lone);
    EXPECT_TRUE(check.any_high()) << "C3 at " << at;
    EXPECT_FALSE(check.valid()) << "C3 at " << at;
    std::string accented = ascii;
    accented.insert(at, "é");
    Utf8Check again;
    again.add(accented);
    EXPECT_TRUE(again.any_high()) << "é at " << at;
    EXPECT_TRUE(again.valid()) << "é at " << at;
  }
}

TEST(CodePage, PrefixCountsCharacters) {
  const std::string x68(68, 'x');
  struct Case {
    const char* name;
    std::string text;
    // A number of characters, not bytes. 68 x and "é" are 69 characters in 70 bytes, so a cut at
    // 69 bytes would split the "é". An n beyond the end keeps the whole text.
    size_t n;
    std::string prefix;
  } cases[] = {
      {"68 x and é, 69 kept", x68 + "é", 69, x68 + "é"},
      {"68 x and é, 68 kept", x68 + "é", 68, x68},
      {"68 x and é, 70 kept", x68 + "é", 70, x68 + "é"},
      {"box drawing, 2 kept", "═══", 2, "══"},
      {"none kept", "abc", 0, ""},
      {"empty", "", 5, ""},
      {"four-byte character", "a😀b", 2, "a😀"},
      {"combining accent counts apart", "e\u0301x", 1, "e"},
      {"Latin-1 bytes count each", "Caf\xE9s", 4, "Caf\xE9"},
      {"stray continuation bytes stay with the one before", "a\x80\x80z", 1,
       "a\x80\x80"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hex(utf8_prefix(c.text, c.n)), hex(c.prefix)) << c.name;
  }
}

TEST(CodePage, EveryPrefixOfMixedTextIsWhole) {
  LongText text = long_mixed_text();
  size_t length = characters_in(text.bytes);
  // One is taken off for the extra start that stands for the end of the text.
  EXPECT_EQ(
      length,
      size_t(std::count(text.starts.begin(), text.starts.end(), true)) - 1);
  // Goes one past the length, where the prefix must stay the whole text.
  for (size_t n = 0; n <= length + 1; ++n) {
    std::string_view prefix = utf8_prefix(text.bytes, n);
    EXPECT_EQ(characters_in(prefix), std::min(n, length)) << "n = " << n;
    EXPECT_TRUE(is_utf8(prefix)) << "n = " << n;
    // The prefix is a view into the text it was given and not a copy, even when it is empty.
    EXPECT_EQ(prefix.data(), text.bytes.data()) << "n = " << n;
  }
}

TEST(CodePage, MarkedConversionWritesQuestionMarks) {
  struct Case {
    const char* name;
    std::string utf8;
    std::string cp437;
    // How many marks the conversion wrote. A well-formed lacking character gets one mark whatever
    // its length, while broken text gets one for each byte: "€" gives one, the cut-off E2 95 two.
    // A question mark that was typed is not counted.
    size_t marks;
  } cases[] = {
      {"e acute", "é", "\x82", 0},
      {"e grave", "è", "\x8A", 0},
      {"euro sign", "€", "?", 1},
      {"one lacking among others", "é è €", "\x82 \x8A ?", 1},
      {"each lacking counts", "☺€😀", "???", 3},
      {"lacking between box drawing", "═☺═", "\xCD?\xCD", 1},
      {"ASCII", "Area 7\r\n", "Area 7\r\n", 0},
      {"a question mark typed", "?€", "??", 1},
      // Text that was meant to be checked first, and was not.
      {"Latin-1 byte", "Caf\xE9!", "Caf?!", 1},
      {"sequence cut short", "a\xE2\x95", "a??", 2},
      {"sequence cut short before a letter", "\xE2\x95\xC3\xA9", "??\x82", 2},
      {"surrogate", "\xED\xA0\x80", "???", 3},
  };
  for (const Case& c : cases) {
    std::string cp437 = "Area: ";
    EXPECT_EQ(utf8_to_cp437_or_mark(c.utf8, &cp437), c.marks) << c.name;
    EXPECT_EQ(hex(cp437), hex("Area: " + c.cp437)) << c.name;
  }
}

}  // namespace
