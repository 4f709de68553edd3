#include "desclist/list_line.h"

#include <algorithm>

#include "base/text.h"

namespace {

inline bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Each step reads bytes from `p` up to `e` and returns where it stopped.
// A step of the list's own bytes (kToLineFeed) also stops at a line feed,
// which ends the line; one of a converted line takes a line feed as any
// other byte.

// The white space before the tag, or between the tag and the description:
// on to `next` at the first other byte, or kSkip at a NUL.  A carriage
// return is white space, which is what dropping it comes to here.
template <bool kToLineFeed>
const char* feed_white(Line* line, const char* p, const char* e, Phase next) {
  while (p < e && is_white(*p)) {
    if (kToLineFeed && *p == '\n') {
      return p;
    }
    ++p;
  }
  if (p < e) {
    line->phase = *p == '\0' ? Phase::kSkip : next;
  }
  return p;
}

// The tag up to its blank, upper-cased as it is read, carriage returns
// dropped.  The tag is then looked up: a wanted tag without a description
// goes on to kGap, any other tag skips the rest of the line.  A NUL ends
// the line before its description, and a tag longer than any wanted one is
// not wanted.  Every byte that means something here is a space or below:
// the others are copied a stretch at a time, each stretch at most to one
// byte past the longest tag, after one comparison each.
template <bool kToLineFeed>
const char* feed_tag(WantedTags* tags, Line* line, const char* p,
                     const char* e) {
  size_t size = line->tag_size;
  while (p < e) {
    size_t most = std::min(size_t(e - p), kLongestTag + 1 - size);
    size_t n = 0;
    while (n < most && (unsigned char)p[n] > ' ') {
      line->tag[size + n] = upper_ascii(p[n]);
      ++n;
    }
    size += n;
    p += n;
    if (size > kLongestTag) {
      line->phase = Phase::kSkip;
      return p;
    }
    if (p == e) {
      break;
    }
    char c = *p;
    if (is_blank(c)) {
      line->tag_size = size;
      line->entry = find_wanted_entry(tags, std::string_view(line->tag, size));
      line->phase =
          line->entry && !line->entry->found ? Phase::kGap : Phase::kSkip;
      return p + 1;
    }
    if (c == '\0') {
      line->phase = Phase::kSkip;
      return p;
    }
    if (kToLineFeed && c == '\n') {
      break;
    }
    // Any other control byte but a carriage return is part of the tag.
    if (c != '\r') {
      if (size == kLongestTag) {
        line->phase = Phase::kSkip;
        return p;
      }
      line->tag[size++] = c;
    }
    ++p;
  }
  line->tag_size = size;
  return p;
}

// The description, kept up to its cut, carriage returns dropped; kDone
// once the rest no longer matters.  The bytes that mean something here are
// a carriage return or below: the others are copied a stretch at a time, up
// to the cut, after one comparison each.
template <bool kToLineFeed>
const char* feed_description(Line* line, const char* p, const char* e) {
  size_t size = line->desc_size;
  while (p < e) {
    size_t most = std::min(size_t(e - p), kFoundDescriptionMost - size);
    size_t n = 0;
    while (n < most && (unsigned char)p[n] > '\r') {
      line->desc[size + n] = p[n];
      ++n;
    }
    size += n;
    p += n;
    if (p == e) {
      break;
    }
    char c = *p;
    if (c == '\0') {
      line->phase = Phase::kDone;
      break;
    }
    if (kToLineFeed && c == '\n') {
      break;
    }
    if (c != '\r') {
      if (size < kFoundDescriptionMost) {
        line->desc[size++] = c;
      } else if (!is_white(c)) {
        line->more = true;
        line->phase = Phase::kDone;
        break;
      }
    }
    ++p;
  }
  line->desc_size = size;
  return p;
}

// The phases follow one another in order, and each may stop at the end of
// the bytes, to go on with the next call.
template <bool kToLineFeed>
const char* feed(WantedTags* tags, Line* line, const char* p, const char* e) {
  if (line->phase == Phase::kLead) {
    p = feed_white<kToLineFeed>(line, p, e, Phase::kTag);
  }
  if (line->phase == Phase::kTag) {
    p = feed_tag<kToLineFeed>(tags, line, p, e);
  }
  if (line->phase == Phase::kGap) {
    p = feed_white<kToLineFeed>(line, p, e, Phase::kDesc);
  }
  if (line->phase == Phase::kDesc) {
    p = feed_description<kToLineFeed>(line, p, e);
  }
  return p;
}

}  // namespace

void feed_line(WantedTags* tags, Line* line, const char* p, const char* e) {
  feed<false>(tags, line, p, e);
}

const char* feed_list_bytes(WantedTags* tags, Line* line, const char* p,
                            const char* e) {
  return feed<true>(tags, line, p, e);
}

void finish_line(WantedTags* tags, Line* line, uint16_t list) {
  if (line->phase == Phase::kDesc || line->phase == Phase::kDone) {
    // A description cut loses the blanks the cut leaves at its end too.
    size_t size = line->desc_size;
    while (size > 0 && is_white(line->desc[size - 1])) {
      --size;
    }
    set_found_description(tags, line->entry, std::string_view(line->desc, size),
                          list, line->more);
  }
  line->phase = Phase::kLead;
  line->tag_size = 0;
  line->desc_size = 0;
  line->more = false;
  line->entry = nullptr;
}
