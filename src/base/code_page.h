// Text between the board's code page and the operator's terminal.  The
// board's files keep text in code page 437, the character set of the DOS
// screen: ASCII below 0x80, and accented letters, Greek letters, symbols and
// box drawing above.  The terminal speaks UTF-8.  What each byte above 0x7F
// stands for is a table in the code, the same on every system; a test holds
// it against the C library's iconv ("IBM437") where that has the code page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/utf8.h"

enum class Cp437Result { kConverted, kNotUtf8, kLacking };
// Converts UTF-8 text to code page 437 into *cp437.  kNotUtf8 when the bytes
// are not UTF-8; kLacking when a character has no place in code page 437,
// with that first character (its UTF-8 bytes) in *lacking.  ASCII passes
// through unchanged, control characters included.  Unless the result is
// kConverted, *cp437 is left empty; unless it is kLacking, so is *lacking.
Cp437Result utf8_to_cp437(std::string_view utf8, std::string* cp437,
                          std::string* lacking);

// Converts UTF-8 text known to be well-formed to code page 437, appending to
// *cp437, with "?" for each character the code page lacks; returns how many
// characters became "?".  Should the text be broken after all, each byte
// that begins no well-formed sequence becomes a "?" of its own.
size_t utf8_to_cp437_or_mark(std::string_view utf8, std::string* cp437);

// Writes the UTF-8 bytes of the code page 437 byte `high` (0x80 or above)
// at `out`, and returns how many it wrote: 2 or 3.
size_t put_cp437_high_as_utf8(unsigned char high, char* out);

// Appends code page 437 bytes as UTF-8 to *utf8 (0x82 -> "é", 0x9B -> "¢",
// 0xE1 -> "ß", 0xCD -> "═"); bytes below 0x80 pass through unchanged.
void append_cp437_as_utf8(std::string_view cp437, std::string* utf8);
std::string cp437_to_utf8(std::string_view cp437);
