#include "desclist/list_scan.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "base/text.h"
#include "desclist/list_line.h"

namespace {

constexpr char kByteOrderMark[] = "\xef\xbb\xbf";
constexpr size_t kMarkSize = 3;

bool holds_high_byte(const char* p, const char* e) {
  unsigned char any = 0;
  for (; p < e; ++p) {
    any |= static_cast<unsigned char>(*p);
  }
  return (any & 0x80) != 0;
}

struct Scan {
  Scan(const ReadAt& read, const ScanHooks& hooks, uint16_t list,
       WantedTags* tags)
      : read(read),
        hooks(hooks),
        list(list),
        tags(tags),
        converting(bool(hooks.convert)) {}
  const ReadAt& read;
  const ScanHooks& hooks;
  uint16_t list;  // the one scanned, by its place among the lists given
  WantedTags* tags;
  bool converting;
  Line line;
  // Where the line in hand starts in the list, and in the bytes in hand
  // (null when it started in bytes no longer held).
  uint64_t line_start = 0;
  const char* line_in_hand = nullptr;
  // The line in hand holds a byte of 0x80 or above; seen only when
  // converting.
  bool line_high = false;
  std::string whole;  // a line to convert
  std::string converted;
  // Why the scan stopped: the steps for each line and piece return only
  // whether to go on, and leave the problem here.
  Problem problem;
};

// Reads the bytes [start, end) of the list into `s->whole`.
Problem read_again(Scan* s, uint64_t start, uint64_t end) {
  s->whole.resize(size_t(end - start));
  size_t have = 0;
  while (have < s->whole.size()) {
    size_t got = 0;
    if (Problem p = s->read(start + have, s->whole.data() + have,
                            s->whole.size() - have, &got)) {
      return p;
    }
    if (got == 0) {
      return Problem::failure("the list grew shorter while it was read");
    }
    have += got;
  }
  return {};
}

// The line in hand ends at `end` in the list.  False when reading it again
// failed.
bool end_line(Scan* s, uint64_t end) {
  if (!s->converting || !s->line_high) {
    finish_line(s->tags, &s->line, s->list);
    return true;
  }
  // What was read of the line goes; the line is handed over whole, and what
  // comes back is read as the line instead.
  if (s->line_in_hand) {
    s->whole.assign(s->line_in_hand, size_t(end - s->line_start));
  } else if (Problem p = read_again(s, s->line_start, end)) {
    s->problem = std::move(p);
    return false;
  }
  s->whole.erase(std::remove(s->whole.begin(), s->whole.end(), '\r'),
                 s->whole.end());
  s->converted.clear();
  s->hooks.convert(s->whole, &s->converted);
  s->line = Line();
  feed_line(s->tags, &s->line, s->converted.data(),
            s->converted.data() + s->converted.size());
  finish_line(s->tags, &s->line, s->list);
  s->line_high = false;
  return true;
}

// The line in hand has ended at the line feed `nl` of the bytes in hand,
// which start at `at` in the list, and the next one starts after it.
// False when the scan has to stop (see Scan::problem).
bool next_line(Scan* s, const char* data, uint64_t at, const char* nl) {
  if (!end_line(s, at + uint64_t(nl - data))) {
    return false;
  }
  s->line_start = at + uint64_t(nl + 1 - data);
  s->line_in_hand = nl + 1;
  return true;
}

// Reads the bytes [data, data + n) of the list's text, which start at `at`
// in the list.  False when the scan has to stop (see Scan::problem).
bool take_text(Scan* s, const char* data, size_t n, uint64_t at) {
  if (n == 0) {
    return true;
  }
  if (s->hooks.observe) {
    s->hooks.observe(std::string_view(data, n));
  }
  if (!s->converting) {
    feed_list_lines(s->tags, &s->line, s->list, data, data + n);
    return true;
  }
  // Each line's end is found first, so that a line to convert can be
  // handed over whole.
  s->line_in_hand = s->line_start == at ? data : nullptr;
  const char* p = data;
  const char* end = data + n;
  while (p < end) {
    const char* nl =
        static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
    const char* line_end = nl ? nl : end;
    if (!s->line_high) {
      s->line_high = holds_high_byte(p, line_end);
    }
    // A line to be converted is read as what it converts to instead.
    if (s->line.phase < Phase::kDone && !s->line_high) {
      feed_line(s->tags, &s->line, p, line_end);
    }
    if (!nl) {
      break;
    }
    if (!next_line(s, data, at, nl)) {
      return false;
    }
    p = nl + 1;
  }
  return true;
}

}  // namespace

namespace {

// The byte order mark a list may start with, held back while it is not
// known whether the bytes are one.
struct Mark {
  size_t seen = 0;
  bool at_start = true;

  // Takes the mark's bytes off the front of [*data, *data + *got) at `*at`;
  // false when the bytes held back turned out to be text and taking them
  // failed.
  bool take(Scan* s, const char** data, size_t* got, uint64_t* at) {
    while (at_start && *got > 0) {
      if (**data != kByteOrderMark[seen]) {
        at_start = false;
        return take_text(s, kByteOrderMark, seen, 0);
      }
      ++seen;
      ++*data;
      --*got;
      ++*at;
      if (seen == kMarkSize) {
        at_start = false;
        s->line_start = kMarkSize;
      }
    }
    return true;
  }
};

}  // namespace

Problem scan_list(const ReadAt& read, const ScanHooks& hooks, uint16_t list,
                  WantedTags* tags) {
  std::unique_ptr<char[]> buffer(new char[kScanPiece]);
  Scan s(read, hooks, list, tags);
  uint64_t offset = 0;  // of the next read
  uint64_t text_end = 0;
  Mark mark;
  for (bool ended = false; !ended;) {
    size_t got = 0;
    s.line_in_hand = nullptr;  // the buffer is about to be overwritten
    if (Problem p = read(offset, buffer.get(), kScanPiece, &got)) {
      return p;
    }
    if (got == 0) {
      break;
    }
    got = std::min(got, kScanPiece);
    const char* data = buffer.get();
    uint64_t at = offset;
    offset += got;
    if (!mark.take(&s, &data, &got, &at)) {
      return std::move(s.problem);
    }
    if (const void* ctrl_z = std::memchr(data, '\x1a', got)) {
      got = size_t(static_cast<const char*>(ctrl_z) - data);
      ended = true;
    }
    if (!take_text(&s, data, got, at)) {
      return std::move(s.problem);
    }
    text_end = at + got;
  }
  if (mark.at_start && mark.seen > 0) {
    // The list is shorter than a byte order mark, and starts like one.
    if (!take_text(&s, kByteOrderMark, mark.seen, 0)) {
      return std::move(s.problem);
    }
    text_end = mark.seen;
  }
  end_line(&s, text_end);
  return std::move(s.problem);
}
