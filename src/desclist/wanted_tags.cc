#include "desclist/wanted_tags.h"

#include <cstring>

#include "base/text.h"

namespace {

bool holds_blank(std::string_view tag) {
  return std::memchr(tag.data(), ' ', tag.size()) ||
         std::memchr(tag.data(), '\t', tag.size());
}

}  // namespace

TagKey tag_key(std::string_view tag, char (&upper)[kLongestTag]) {
  uint64_t hash = kTagHashStart;
  for (size_t i = 0; i < tag.size(); ++i) {
    upper[i] = key_byte(tag[i]);
    hash = next_tag_hash(hash, upper[i]);
  }
  return {std::string_view(upper, tag.size()), size_t(hash)};
}

static_assert(kFoundDescriptionMost <= UINT8_MAX,
              "a description's size fits its byte");
// Each scan stores a description at most once for every tag: with every
// list scanned twice (a UTF-8 one is), where a description lies fits 32 bits
// for hundreds of lists.
static_assert(kMostAreas * kFoundDescriptionMost * 2 * 256 <= UINT32_MAX,
              "where every description lies fits 32 bits");

void reset_wanted_tags(WantedTags* tags, size_t expected) {
  tags->entries.clear();
  // Most lines of a long list hold a tag the board lacks: with four buckets
  // a tag, such a lookup mostly ends at an empty bucket, without reading
  // any entry.
  tags->entries.max_load_factor(0.25);
  tags->entries.reserve(expected < kMostAreas ? expected : kMostAreas);
  // Room for the keys of the tags expected; the view of each key in the
  // table points into it.
  tags->keys.clear();
  tags->keys.reserve((expected < kMostAreas ? expected : kMostAreas) *
                     kLongestTag);
  tags->descriptions.clear();
  // Room for a description of every tag, so that finding them never copies
  // the ones found before; memory the system gives only as it is written.
  tags->descriptions.reserve((expected < kMostAreas ? expected : kMostAreas) *
                             kFoundDescriptionMost);
  tags->unmatchable = 0;
}

Problem add_wanted_tag(WantedTags* tags, std::string_view tag) {
  Problem problem;
  add_wanted_tag(tags, tag, &problem);
  return problem;
}

bool add_wanted_tag(WantedTags* tags, std::string_view tag, Problem* problem,
                    const WantedTag** held) {
  if (tag.size() > kLongestTag) {
    *problem =
        Problem::failure("area tag \"" + shown(tag) + "\" is longer than " +
                         std::to_string(kLongestTag) + " characters");
    return false;
  }
  char upper[kLongestTag];
  TagKey key = tag_key(tag, upper);
  if (key.upper.empty() || holds_blank(key.upper)) {
    ++tags->unmatchable;
    if (held) {
      *held = nullptr;
    }
    return true;
  }
  // A tag already held adds nothing, even when the table is full.
  if (tags->entries.size() == kMostAreas &&
      tags->entries.find(key) == tags->entries.end()) {
    *problem = Problem::failure("more than " + std::to_string(kMostAreas) +
                                " different area tags");
    return false;
  }
  // The key's bytes go where they stay as long as the table, before it is
  // known whether the tag is new: in the room made for them they are taken
  // back when it is not.
  std::vector<char>& keys = tags->keys;
  size_t size = key.upper.size();
  bool in_room = keys.capacity() - keys.size() >= size;
  char* kept;
  if (in_room) {
    keys.insert(keys.end(), upper, upper + size);
    kept = keys.data() + keys.size() - size;
  } else {
    kept = static_cast<char*>(tags->arena->allocate(size, 1));
    std::memcpy(kept, upper, size);
  }
  key.upper = std::string_view(kept, size);
  auto [at, added] = tags->entries.try_emplace(key);
  if (!added && in_room) {
    keys.resize(keys.size() - size);
  }
  if (held) {
    *held = &*at;
  }
  return true;
}

void clear_found_descriptions(WantedTags* tags, uint16_t list) {
  bool any_other = false;
  for (auto& [key, entry] : tags->entries) {
    if (entry.found && entry.list == list) {
      entry = WantedEntry();
    }
    any_other = any_other || entry.found;
  }
  // The descriptions of other lists stay where they are.
  if (!any_other) {
    tags->descriptions.clear();
  }
}

bool find_wanted_description(const WantedTags& tags, std::string_view tag,
                             std::string_view* description) {
  size_t list;
  return find_wanted_description(tags, tag, description, &list);
}

bool find_wanted_description(const WantedTags& tags, std::string_view tag,
                             std::string_view* description, size_t* list,
                             bool* cut) {
  // No key is longer than kLongestTag (nor empty, nor holds a blank).
  if (tag.size() > kLongestTag) {
    return false;
  }
  char upper[kLongestTag];
  auto at = tags.entries.find(tag_key(tag, upper));
  if (at == tags.entries.end() || !at->second.found) {
    return false;
  }
  const WantedEntry& entry = at->second;
  *list = entry.list;
  if (cut) {
    *cut = entry.cut;
  }
  *description = found_description(tags, entry);
  return true;
}

size_t found_description_count(const WantedTags& tags) {
  size_t count = 0;
  for (const auto& [key, entry] : tags.entries) {
    count += entry.found ? 1 : 0;
  }
  return count;
}

WantedEntry* find_wanted_entry(WantedTags* tags, std::string_view upper) {
  if (upper.size() > kLongestTag) {
    return nullptr;
  }
  char copy[kLongestTag];
  return find_wanted_entry(tags, tag_key(upper, copy));
}

void set_found_description(WantedTags* tags, WantedEntry* entry,
                           std::string_view description, uint16_t list,
                           bool cut) {
  entry->cut = cut || description.size() > kFoundDescriptionMost;
  description = description.substr(0, kFoundDescriptionMost);
  entry->found = true;
  entry->list = list;
  entry->description_size = uint8_t(description.size());
  entry->description_at = uint32_t(tags->descriptions.size());
  tags->descriptions.append(description);
}
