#include "desclist/list_line.h"

#include "base/text.h"

namespace {

inline bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The white space before the tag, or between the tag and the description:
// on to `next` at the first other byte, or kSkip at a NUL.  A carriage
// return is white space, which is what dropping it comes to here.
const char* feed_white(Line* line, const char* p, const char* e, Phase next) {
  while (p < e && is_white(*p)) {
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
// not wanted.  The size is kept in a local while the bytes are copied,
// since a store through a char may change any field of `line`.
const char* feed_tag(WantedTags* tags, Line* line, const char* p,
                     const char* e) {
  size_t size = line->tag_size;
  for (; p < e; ++p) {
    char c = *p;
    if (is_blank(c)) {
      line->tag_size = size;
      line->entry = find_wanted_entry(tags, std::string_view(line->tag, size));
      line->phase =
          line->entry && !line->entry->found ? Phase::kGap : Phase::kSkip;
      return p + 1;
    }
    if (c == '\r') {
      continue;
    }
    if (c == '\0' || size == kLongestTag) {
      line->phase = Phase::kSkip;
      return p;
    }
    line->tag[size++] = upper_ascii(c);
  }
  line->tag_size = size;
  return p;
}

// The description, kept up to its cut, carriage returns dropped; kDone
// once the rest no longer matters.
const char* feed_description(Line* line, const char* p, const char* e) {
  size_t size = line->desc_size;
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
  line->desc_size = size;
  return p;
}

}  // namespace

// The phases follow one another in order, and each may stop at the end of
// the bytes, to go on with the next call.
void feed_line(WantedTags* tags, Line* line, const char* p, const char* e) {
  if (line->phase == Phase::kLead) {
    p = feed_white(line, p, e, Phase::kTag);
  }
  if (line->phase == Phase::kTag) {
    p = feed_tag(tags, line, p, e);
  }
  if (line->phase == Phase::kGap) {
    p = feed_white(line, p, e, Phase::kDesc);
  }
  if (line->phase == Phase::kDesc) {
    feed_description(line, p, e);
  }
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
