// The descriptions list (FIDONET.NA and the like), streamed through the
// table of wanted tags: lines of an area tag, a space or tab, and the area's
// description.  The list is read piece by piece into one buffer of fixed
// size, so that a scan takes the same memory for a list of a hundred
// kilobytes and for one of a gigabyte; how the bytes are read is the
// caller's business.
//
// The list's text is its bytes with these rules, taken in this order:
//   - a UTF-8 byte order mark (EF BB BF) at the very start is dropped;
//   - a Ctrl-Z (0x1A) ends the list, and nothing from it on is read;
//   - every carriage return is dropped, wherever it stands;
//   - lines end at a line feed, and the last line counts without one.
// A line is then taken up to its first NUL byte, and trimmed of white space
// (tab, line feed, vertical tab, form feed, carriage return, space) at both
// ends.  Its tag runs up to the first space or tab, and its description is
// what follows, trimmed of leading white space and cut to its first
// kFoundDescriptionMost bytes.  A line with no space or tab after its tag,
// or nothing but white space after it, gives nothing and never hides a
// later line of the same tag.  The first line of a tag wins.
//
// Each line's end is found first; within it, only a wanted tag still
// without a description has its line looked at past the tag, and a
// description only up to its cut.  A tag is hashed where it lies when its
// line is whole among the bytes in hand.  Lines of any length are handled,
// without the memory growing with them, except that a line handed whole to
// ScanHooks::convert is held whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/problem.h"
#include "desclist/wanted_tags.h"

// Reads up to `n` bytes of the list at `offset` into `buf`; *got = 0 at the
// end.  A read may give fewer bytes than asked for before the end; one that
// fails returns a failure with its reason.
using ReadAt =
    std::function<Problem(uint64_t offset, char* buf, size_t n, size_t* got)>;

struct ScanHooks {
  // Sees every byte of the list's text once, piece by piece, after the byte
  // order mark is dropped and up to any Ctrl-Z.  Carriage returns are left
  // in.  May be empty.
  std::function<void(std::string_view piece)> observe;
  // When set, each line that holds a byte of 0x80 or above is handed to it
  // whole (after carriage returns are dropped, before trimming) and the
  // line it gives back is parsed instead, by the same rules, as one line
  // (a line feed in it ends nothing); the description cut applies to the
  // converted line.  Lines of only ASCII are parsed as they are.  A line
  // that lies across pieces is read a second time, from its start, to be
  // handed over.
  std::function<void(std::string_view line, std::string* converted)> convert;
};

// The size of the buffer a scan reads the list into.
constexpr size_t kScanPiece = 256 * 1024;

// Scans the list that `read` gives, from offset 0 to its end or Ctrl-Z, and
// keeps in `tags` the description of each wanted tag that has none yet, as
// the list `list` gave it (its place among the lists given: the first list
// that has a tag gives its description).
// A scan after another one leaves the descriptions that one found, unless
// clear_found_descriptions() was called between them.  Fails as the read
// function does when a read fails, or with a reason of its own when the
// list grew shorter while it was read; the descriptions found by then are
// kept.
Problem scan_list(const ReadAt& read, const ScanHooks& hooks, uint16_t list,
                  WantedTags* tags);
