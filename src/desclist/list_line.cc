#include "desclist/list_line.h"

#include <cstring>

#include "base/text.h"

namespace {

inline bool is_blank(char c) { return c == ' ' || c == '\t'; }

constexpr uint64_t kEveryByte = 0x0101010101010101u;
constexpr uint64_t kTopBits = 0x80 * kEveryByte;
constexpr uint64_t kLowBits = 0x7f * kEveryByte;

// The top bit of each byte of `w` below 0x21: the blanks, NUL, carriage
// return and the other control bytes.  A byte never carries into the next,
// so every bit is exact.
inline uint64_t control_bytes(uint64_t w) {
  uint64_t from_bang = (w & kLowBits) + (0x80 - '!') * kEveryByte;
  return ~(from_bang | w) & kTopBits;
}

// The top bit of each NUL byte of `w`, exactly.
inline uint64_t zero_bytes(uint64_t w) {
  return ~(((w & kLowBits) + kLowBits) | w) & kTopBits;
}

// `w` with the bytes a to z taken as A to Z.
inline uint64_t upper_word(uint64_t w) {
  uint64_t low = w & kLowBits;
  uint64_t from_a = low + (0x80 - 'a') * kEveryByte;
  uint64_t past_z = low + (0x80 - 'z' - 1) * kEveryByte;
  uint64_t letters = from_a & ~past_z & ~w & kTopBits;
  return w ^ (letters >> 2);
}

// The white space before the tag, or between the tag and the
// description: on to `next` at the first other byte, or kSkip at a NUL.
const char* feed_white(Line* line, const char* p, const char* e, Phase next) {
  while (p < e && is_white(*p)) {
    ++p;
  }
  if (p < e) {
    line->phase = *p == '\0' ? Phase::kSkip : next;
  }
  return p;
}

// The tag, upper-cased as it is read; kLookup, just after its blank, once
// it is complete.
const char* feed_tag(Line* line, const char* p, const char* e) {
  size_t size = line->tag_size;
  for (;;) {
    // Eight bytes at a time up to the first byte that may end the tag or be
    // dropped from it.  A tag longer than any wanted one is not wanted.
    while (e - p >= 8 && size <= kLongestTag) {
      uint64_t word;
      std::memcpy(&word, p, 8);
      uint64_t stops = control_bytes(word);
      size_t take = stops ? size_t(__builtin_ctzll(stops)) / 8 : 8;
      word = upper_word(word);
      std::memcpy(line->tag + size, &word, 8);
      size += take;
      p += take;
      if (take < 8) {
        break;
      }
    }
    if (size > kLongestTag) {
      line->phase = Phase::kSkip;
      return p;
    }
    if (p == e) {
      line->tag_size = uint8_t(size);
      return p;
    }
    char c = *p;
    if (is_blank(c)) {
      break;
    }
    ++p;
    if (c == '\r') {
      continue;
    }
    // A NUL ends the line before its description.
    if (c == '\0' || size == kLongestTag) {
      line->phase = Phase::kSkip;
      return p;
    }
    line->tag[size++] = upper_ascii(c);
  }
  line->tag_size = uint8_t(size);
  line->phase = Phase::kLookup;
  return p + 1;  // after the blank
}

// The description, kept up to its cut; kDone once the rest no longer
// matters.
const char* feed_description(Line* line, const char* p, const char* e) {
  size_t size = line->desc_size;
  // Eight bytes at a time while they hold no NUL and no carriage return and
  // the description has room for all of them.
  while (e - p >= 8 && size + 8 <= kFoundDescriptionMost) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    if (zero_bytes(word) | zero_bytes(word ^ ('\r' * kEveryByte))) {
      break;
    }
    std::memcpy(line->desc + size, &word, 8);
    size += 8;
    p += 8;
  }
  for (; p < e; ++p) {
    char c = *p;
    if (c == '\0') {
      line->phase = Phase::kDone;
      break;
    }
    if (c == '\r') {
      continue;
    }
    if (size < kFoundDescriptionMost) {
      line->desc[size++] = c;
    } else if (!is_white(c)) {
      line->more = true;
      line->phase = Phase::kDone;
      break;
    }
  }
  line->desc_size = uint8_t(size);
  return p;
}

}  // namespace

// Reads the bytes [p, e) of the line in hand, which hold no line feed, and
// gives where it stopped: at `e`, or just after the tag's blank when the
// tag is complete and must be looked up (kLookup), or wherever the rest of
// the line stopped mattering (kDone, kSkip).  Carriage returns are skipped
// where they would count: in the tag and in the description.  Elsewhere
// they are white space, which is skipped or trimmed anyway.  The phases
// follow one another in order, and each may stop at the end of the bytes,
// to go on with the next call.
const char* feed_line(Line* line, const char* p, const char* e) {
  if (line->phase == Phase::kLead) {
    p = feed_white(line, p, e, Phase::kTag);
  }
  if (line->phase == Phase::kTag) {
    return feed_tag(line, p, e);
  }
  if (line->phase == Phase::kGap) {
    p = feed_white(line, p, e, Phase::kDesc);
  }
  if (line->phase == Phase::kDesc) {
    p = feed_description(line, p, e);
  }
  return p;
}

// Looks up the complete tag of `line`, whose hash is `hash`: a wanted tag
// without a description goes on to its description, any other skips the
// rest of the line.
void look_up_tag(const WantedTags& tags, Line* line, uint64_t hash) {
  line->entry = find_wanted_entry(tags, line->tag, line->tag_size, hash);
  line->phase = line->entry >= 0 && !tags.entries[size_t(line->entry)].found
                    ? Phase::kGap
                    : Phase::kSkip;
}

// Reads the bytes [p, e) of the line in hand, looking its tag up as soon as
// it is complete.
void feed_and_look_up_line(const WantedTags& tags, Line* line, const char* p,
                      const char* e) {
  p = feed_line(line, p, e);
  if (line->phase == Phase::kLookup) {
    look_up_tag(tags, line, wanted_key_hash(line->tag, line->tag_size));
    feed_line(line, p, e);
  }
}

// The line in hand has ended: its description, if it has one, goes to its
// entry, and the next line starts afresh.
void finish_line(WantedTags* tags, Line* line) {
  if (line->phase == Phase::kDesc || line->phase == Phase::kDone) {
    size_t size = line->desc_size;
    if (!line->more) {
      while (size > 0 && is_white(line->desc[size - 1])) {
        --size;
      }
    }
    set_found_description(tags, line->entry,
                          std::string_view(line->desc, size));
  }
  line->phase = Phase::kLead;
  line->tag_size = 0;
  line->desc_size = 0;
  line->more = false;
  line->entry = -1;
}
