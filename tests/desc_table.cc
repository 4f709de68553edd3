#include "desc_table.h"

#include <cstring>

#include "base/text.h"
#include "record/layout.h"

namespace {

// No tag can start at the last offset a text may have, for a blank and a
// description follow every tag in the table.
constexpr uint32_t kNoTag = UINT32_MAX;

// FNV-1a over the tag with a to z taken as A to Z.  The low bits of each
// product depend only on the low bits of the bytes, so the well-mixed high
// half is folded into the low one, from which the slot index is taken.
struct TagHash {
  uint64_t h = 0xcbf29ce484222325u;
  void add(char c) { h = (h ^ uint8_t(upper_ascii(c))) * 0x100000001b3u; }
  uint32_t value() const { return uint32_t(h ^ (h >> 32)); }
};

// True when the tag at `at` in `text` is `tag`, letters compared without
// regard to case.  `tag` holds no space or tab, so the comparison stops at
// the latest on the blank after the tag in the text, and never runs past it.
bool tag_at_is(const std::string& text, uint32_t at, std::string_view tag) {
  const char* p = text.data() + at;
  for (size_t i = 0; i < tag.size(); ++i) {
    if (upper_ascii(p[i]) != upper_ascii(tag[i])) {
      return false;
    }
  }
  return p[tag.size()] == ' ' || p[tag.size()] == '\t';
}

// Puts `slot` in the first free slot from its hash on; its tag is known to
// be absent.
void put(std::vector<DescSlot>* slots, DescSlot slot) {
  size_t mask = slots->size() - 1;
  size_t i = slot.hash & mask;
  while ((*slots)[i].tag_at != kNoTag) {
    i = (i + 1) & mask;
  }
  (*slots)[i] = slot;
}

void grow(std::vector<DescSlot>* slots) {
  std::vector<DescSlot> old(slots->size() * 2, DescSlot{kNoTag, 0});
  old.swap(*slots);
  for (const DescSlot& slot : old) {
    if (slot.tag_at != kNoTag) {
      put(slots, slot);
    }
  }
}

// A line's tag, read and waiting to go into the table.
struct NewTag {
  uint32_t at;
  uint32_t size;
  uint32_t hash;
};

// Adds `tag` unless an earlier line has it.
void add_tag(DescList* list, NewTag tag) {
  std::vector<DescSlot>& slots = list->slots;
  std::string_view name(list->text.data() + tag.at, tag.size);
  size_t mask = slots.size() - 1;
  size_t i = tag.hash & mask;
  for (; slots[i].tag_at != kNoTag; i = (i + 1) & mask) {
    if (slots[i].hash == tag.hash &&
        tag_at_is(list->text, slots[i].tag_at, name)) {
      return;
    }
  }
  slots[i] = {tag.at, tag.hash};
  ++list->tags;
  if (list->tags * 5 > slots.size() * 4) {
    grow(&slots);
  }
}

// A first guess at the slots a text needs: a list of lines of about 100
// bytes fills it without growing it, and one of shorter lines makes it grow
// a few times, cheaply, as growing moves slots and never reads the text.
size_t first_size(size_t text_size) {
  size_t size = 16;
  while (size < text_size / 128) {
    size *= 2;
  }
  return size;
}

}  // namespace

uint32_t desc_tag_hash(std::string_view tag) {
  TagHash hash;
  for (char c : tag) {
    hash.add(c);
  }
  return hash.value();
}

void build_desc_list(DescList* list) {
  const std::string& text = list->text;
  list->slots.assign(first_size(text.size()), DescSlot{kNoTag, 0});
  list->tags = 0;
  // A tag goes into the table kAhead tags after it is read, while its slot
  // is fetched from memory: the slots of a long list are a megabyte or more,
  // and a tag put in at once waits on a cache miss nearly every line, which
  // made up most of the build.  The tags still go in in the order of their
  // lines, so the first line of a tag wins.
  constexpr size_t kAhead = 16;
  NewTag waiting[kAhead];
  size_t read = 0;  // tags read so far; the last kAhead of them are waiting
  // Only the tag of a line and the blanks around it are looked at byte by
  // byte; memchr skips the description.  The line's text is cut at a NUL,
  // so a NUL in the tag, or before anything follows the tag, skips the line,
  // and one after that leaves the description to the lookup.
  size_t pos = 0;
  while (pos < text.size()) {
    const char* line = text.data() + pos;
    const void* nl = std::memchr(line, '\n', text.size() - pos);
    size_t length =
        nl ? size_t(static_cast<const char*>(nl) - line) : text.size() - pos;
    size_t i = 0;
    while (i < length && is_white(line[i])) {
      ++i;
    }
    size_t tag = i;
    TagHash hash;
    while (i < length && line[i] != ' ' && line[i] != '\t' && line[i] != '\0') {
      hash.add(line[i]);
      ++i;
    }
    size_t gap = i;
    if (gap > tag && gap < length && line[gap] != '\0') {
      ++i;
      while (i < length && is_white(line[i])) {
        ++i;
      }
      if (i < length && line[i] != '\0') {
        NewTag read_now = {uint32_t(pos + tag), uint32_t(gap - tag),
                           hash.value()};
        __builtin_prefetch(
            &list->slots[read_now.hash & (list->slots.size() - 1)]);
        NewTag& oldest = waiting[read % kAhead];
        if (read >= kAhead) {
          add_tag(list, oldest);
        }
        oldest = read_now;
        ++read;
      }
    }
    pos += length + 1;
  }
  for (size_t k = read > kAhead ? read - kAhead : 0; k < read; ++k) {
    add_tag(list, waiting[k % kAhead]);
  }
}

bool find_description(const DescList& list, std::string_view tag,
                      std::string_view* description) {
  if (list.slots.empty()) {
    return false;
  }
  // No tag in the table holds a blank, and the comparison relies on that.
  // (find_first_of would call memchr once for every byte of the tag.)
  for (char c : tag) {
    if (c == ' ' || c == '\t') {
      return false;
    }
  }
  uint32_t hash = desc_tag_hash(tag);
  size_t mask = list.slots.size() - 1;
  for (size_t i = hash & mask; list.slots[i].tag_at != kNoTag;
       i = (i + 1) & mask) {
    const DescSlot& slot = list.slots[i];
    if (slot.hash != hash || !tag_at_is(list.text, slot.tag_at, tag)) {
      continue;
    }
    std::string_view line(list.text);
    line = line.substr(slot.tag_at);
    line = line.substr(0, line.find('\n'));
    line = trimmed_trailing(line.substr(0, line.find('\0')));
    std::string_view found = trimmed_leading(line.substr(tag.size() + 1));
    *description = found.substr(0, kDescription.capacity());
    return true;
  }
  return false;
}

void to_text(std::string* bytes) {
  size_t end = bytes->find('\x1a');
  if (end != std::string::npos) {
    bytes->resize(end);
  }
  size_t to = 0;
  for (char c : *bytes) {
    if (c != '\r') {
      (*bytes)[to++] = c;
    }
  }
  bytes->resize(to);
}
