#include "desclist/list_line.h"

#include <algorithm>
#include <cstring>

#include "base/text.h"

namespace {

inline bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Each step reads bytes from `p` up to `e`, which hold no line feed of the
// list, and returns where it stopped.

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

// The tag up to its blank, upper-cased and hashed as it is read, carriage
// returns dropped.  The tag is then looked up: a wanted tag without a
// description goes on to kGap, any other tag skips the rest of the line.  A
// NUL ends the line before its description, and a tag longer than any
// wanted one is not wanted.  Every byte that means something here is a
// space or below: the others are copied a stretch at a time, each stretch
// at most to one byte past the longest tag, after one comparison each.
const char* feed_tag(WantedTags* tags, Line* line, const char* p,
                     const char* e) {
  size_t size = line->tag_size;
  uint64_t hash = line->tag_hash;
  while (p < e) {
    size_t most = std::min(size_t(e - p), kLongestTag + 1 - size);
    size_t n = 0;
    while (n < most && (unsigned char)p[n] > ' ') {
      char c = key_byte(p[n]);
      line->tag[size + n] = c;
      hash = next_tag_hash(hash, c);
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
      line->entry = find_wanted_entry(
          tags, TagKey{std::string_view(line->tag, size), size_t(hash)});
      line->phase =
          line->entry && !line->entry->found ? Phase::kGap : Phase::kSkip;
      return p + 1;
    }
    if (c == '\0') {
      line->phase = Phase::kSkip;
      return p;
    }
    // Any other control byte but a carriage return is part of the tag.
    if (c != '\r') {
      if (size == kLongestTag) {
        line->phase = Phase::kSkip;
        return p;
      }
      line->tag[size++] = c;
      hash = next_tag_hash(hash, c);
    }
    ++p;
  }
  line->tag_size = size;
  line->tag_hash = hash;
  return p;
}

// The description, kept up to its cut, carriage returns dropped; kDone
// once the rest no longer matters.  The line counts up to a NUL, and the
// bytes kept are copied a stretch at a time, from one carriage return to
// the next.
const char* feed_description(Line* line, const char* p, const char* e) {
  const char* nul =
      static_cast<const char*>(std::memchr(p, '\0', size_t(e - p)));
  const char* end = nul ? nul : e;
  size_t size = line->desc_size;
  while (p < end && size < kFoundDescriptionMost) {
    const char* cr =
        static_cast<const char*>(std::memchr(p, '\r', size_t(end - p)));
    size_t n =
        std::min(size_t((cr ? cr : end) - p), kFoundDescriptionMost - size);
    std::memcpy(line->desc + size, p, n);
    size += n;
    p += n;
    if (p == cr) {
      ++p;
    }
  }
  line->desc_size = size;
  if (size == kFoundDescriptionMost) {
    // Past the cut only whether a byte other than white space follows
    // matters: then the description was longer than what is kept.
    while (p < end && is_white(*p)) {
      ++p;
    }
    if (p < end) {
      line->more = true;
      line->phase = Phase::kDone;
      return p;
    }
  }
  if (nul) {
    line->phase = Phase::kDone;
    return nul;
  }
  return p;
}

// The phases follow one another in order, and each may stop at the end of
// the bytes, to go on with the next call.
inline void feed(WantedTags* tags, Line* line, const char* p, const char* e) {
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

inline void finish(WantedTags* tags, Line* line, uint16_t list) {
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
  line->tag_hash = kTagHashStart;
  line->desc_size = 0;
  line->more = false;
  line->entry = nullptr;
}

// The rest of a line read so far only up to white space, [p, nl) of the
// list's own bytes with the line feed at `nl`: as the phases read it, with
// the tag hashed where it lies, without a copy.  The line feed ends the
// tag's bytes, so that they are looked at only for what ends them; a tag
// that a carriage return or another control byte ends goes through the
// phases from its start.
void feed_whole_line(WantedTags* tags, Line* line, const char* p,
                     const char* nl) {
  while (p < nl && is_white(*p)) {
    ++p;
  }
  if (p == nl) {
    return;
  }
  if (*p == '\0') {
    line->phase = Phase::kSkip;
    return;
  }
  ListedTag tag = listed_tag_at(p);
  size_t size = tag.bytes.size();
  const char* end = p + size;
  if (size > kLongestTag) {
    line->phase = Phase::kSkip;
    return;
  }
  if (end == nl) {
    return;  // a tag alone gives nothing
  }
  if (!is_blank(*end)) {
    line->phase = Phase::kTag;
    feed(tags, line, p, nl);
    return;
  }
  line->entry = find_wanted_entry(tags, tag);
  if (!line->entry || line->entry->found) {
    line->phase = Phase::kSkip;
    return;
  }
  line->phase = Phase::kGap;
  feed(tags, line, end + 1, nl);
}

}  // namespace

void feed_line(WantedTags* tags, Line* line, const char* p, const char* e) {
  feed(tags, line, p, e);
}

void feed_list_lines(WantedTags* tags, Line* line, uint16_t list, const char* p,
                     const char* e) {
  while (p < e) {
    const char* nl =
        static_cast<const char*>(std::memchr(p, '\n', size_t(e - p)));
    if (nl && line->phase == Phase::kLead) {
      feed_whole_line(tags, line, p, nl);
    } else if (line->phase < Phase::kDone) {
      feed(tags, line, p, nl ? nl : e);
    }
    if (!nl) {
      break;
    }
    finish(tags, line, list);
    p = nl + 1;
  }
}

void finish_line(WantedTags* tags, Line* line, uint16_t list) {
  finish(tags, line, list);
}
