#include "desclist/wanted_tags.h"

#include <cstring>

#include "base/text.h"

namespace {

bool holds_blank(std::string_view tag) {
  return std::memchr(tag.data(), ' ', tag.size()) ||
         std::memchr(tag.data(), '\t', tag.size());
}

}  // namespace

ListedTag listed_tag_at(const char* p) {
  uint64_t hash = kTagHashStart;
  const char* end = p;
  while ((unsigned char)*end > ' ') {
    hash = next_tag_hash(hash, key_byte(*end));
    ++end;
  }
  return {std::string_view(p, size_t(end - p)), size_t(hash)};
}

TagKey tag_key(std::string_view tag, char* upper) {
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
  size_t most = expected < kMostAreas ? expected : kMostAreas;
  tags->entries.clear();
  // Most lines of a long list hold a tag the board lacks: with four buckets
  // a tag, such a lookup mostly ends at an empty bucket, without reading
  // any entry.
  tags->entries.max_load_factor(0.25);
  tags->entries.reserve(most);
  // Room for the keys of the tags expected; the view of each key in the
  // table points into it.  Memory the system gives only as it is written.
  size_t room = most * kLongestTag;
  if (room > tags->keys_room) {
    tags->keys = std::make_unique_for_overwrite<char[]>(room);
    tags->keys_room = room;
  }
  tags->keys_used = 0;
  tags->descriptions.clear();
  // Room for a description of every tag, so that finding them never copies
  // the ones found before; memory the system gives only as it is written.
  tags->descriptions.reserve(most * kFoundDescriptionMost);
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
  // The key is made where it stays as long as the table when there is room
  // for it, and kept there only when the tag is new.
  char spare[kLongestTag];
  bool in_room = tags->keys_room - tags->keys_used >= tag.size();
  TagKey key =
      tag_key(tag, in_room ? tags->keys.get() + tags->keys_used : spare);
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
  if (!in_room) {
    auto at = tags->entries.find(key);
    if (at != tags->entries.end()) {
      if (held) {
        *held = &*at;
      }
      return true;
    }
    char* kept = static_cast<char*>(tags->arena->allocate(tag.size(), 1));
    std::memcpy(kept, spare, tag.size());
    key.upper = std::string_view(kept, tag.size());
  }
  auto [at, added] = tags->entries.try_emplace(key);
  if (added && in_room) {
    tags->keys_used += tag.size();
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
