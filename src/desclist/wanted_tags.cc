#include "desclist/wanted_tags.h"

#include "base/text.h"

namespace {

constexpr size_t kFewestSlots = 16;

// The number of slots that holds `tags` entries at most half full.
size_t slots_for(size_t tags) {
  size_t size = kFewestSlots;
  while (size < tags * 2) {
    size *= 2;
  }
  return size;
}

bool holds_blank(std::string_view tag) {
  for (char c : tag) {
    if (c == ' ' || c == '\t') {
      return true;
    }
  }
  return false;
}

// Puts entry `entry`, of hash `hash`, in the first free slot from its hash
// on; its tag is known to be absent.
void put(std::vector<uint32_t>* slots, uint64_t hash, size_t entry) {
  size_t mask = slots->size() - 1;
  size_t i = hash & mask;
  while ((*slots)[i] != 0) {
    i = (i + 1) & mask;
  }
  (*slots)[i] = (uint32_t(hash >> 48) << 16) | uint32_t(entry + 1);
}

void rebuild_slots(WantedTags* tags, size_t size) {
  tags->slots.assign(size, 0);
  for (size_t e = 0; e < tags->entries.size(); ++e) {
    const WantedEntry& entry = tags->entries[e];
    char padded[kPaddedTagMost];
    pad_upper_tag(std::string_view(entry.key, entry.key_size), padded);
    put(&tags->slots, wanted_key_hash(padded, entry.key_size), e);
  }
}

}  // namespace

static_assert(sizeof(WantedEntry) == 44, "an entry is 44 bytes");
static_assert(kMostWantedTags < 0x10000, "an entry's index + 1 fits 16 bits");
static_assert(kWantedTagMost <= UINT8_MAX, "a tag's length fits its byte");
static_assert(kMostWantedTags * kFoundDescriptionMost < UINT32_MAX,
              "every description's place fits 32 bits");
static_assert(kFoundDescriptionMost <= UINT8_MAX,
              "a description's length fits its byte");

void reset_wanted_tags(WantedTags* tags, size_t expected) {
  if (expected > kMostWantedTags) {
    expected = kMostWantedTags;
  }
  tags->slots.assign(slots_for(expected), 0);
  tags->entries.clear();
  tags->entries.reserve(expected);
  tags->descriptions.clear();
  tags->unmatchable = 0;
}

Problem add_wanted_tag(WantedTags* tags, std::string_view tag, int* entry_out) {
  int none;
  int& entry_at = entry_out ? *entry_out : none;
  entry_at = -1;
  if (tag.size() > kWantedTagMost) {
    return Problem::failure("area tag \"" + shown(tag) + "\" is longer than " +
                            std::to_string(kWantedTagMost) + " characters");
  }
  if (tag.empty() || holds_blank(tag)) {
    ++tags->unmatchable;
    return {};
  }
  if (tags->slots.empty()) {
    tags->slots.assign(kFewestSlots, 0);
  }
  char upper[kPaddedTagMost];
  pad_upper_tag(tag, upper);
  uint64_t hash = wanted_key_hash(upper, tag.size());
  entry_at = find_wanted_entry(*tags, upper, tag.size(), hash);
  if (entry_at >= 0) {
    return {};
  }
  if (tags->entries.size() == kMostWantedTags) {
    return Problem::failure("more than " + std::to_string(kMostWantedTags) +
                            " different area tags");
  }
  WantedEntry entry = {};
  std::memcpy(entry.key, upper, tag.size());
  entry.key_size = uint8_t(tag.size());
  tags->entries.push_back(entry);
  entry_at = int(tags->entries.size() - 1);
  if (tags->entries.size() * 2 > tags->slots.size()) {
    rebuild_slots(tags, tags->slots.size() * 2);
  } else {
    put(&tags->slots, hash, tags->entries.size() - 1);
  }
  return {};
}

void clear_found_descriptions(WantedTags* tags) {
  for (WantedEntry& e : tags->entries) {
    e.description_at = 0;
    e.description_size = 0;
    e.found = false;
  }
  tags->descriptions.clear();
}

bool find_wanted_description(const WantedTags& tags, std::string_view tag,
                             std::string_view* description) {
  if (tag.empty() || tag.size() > kWantedTagMost || holds_blank(tag)) {
    return false;
  }
  char upper[kPaddedTagMost];
  pad_upper_tag(tag, upper);
  int entry = find_wanted_entry(tags, upper, tag.size(),
                                wanted_key_hash(upper, tag.size()));
  if (entry < 0 || !tags.entries[size_t(entry)].found) {
    return false;
  }
  const WantedEntry& e = tags.entries[size_t(entry)];
  *description = std::string_view(tags.descriptions.data() + e.description_at,
                                  e.description_size);
  return true;
}

size_t found_description_count(const WantedTags& tags) {
  size_t count = 0;
  for (const WantedEntry& e : tags.entries) {
    count += e.found ? 1 : 0;
  }
  return count;
}

void set_found_description(WantedTags* tags, int entry,
                           std::string_view description) {
  WantedEntry& e = tags->entries[size_t(entry)];
  size_t size = description.size() < kFoundDescriptionMost
                    ? description.size()
                    : kFoundDescriptionMost;
  e.description_at = uint32_t(tags->descriptions.size());
  e.description_size = uint8_t(size);
  e.found = true;
  tags->descriptions.append(description.data(), size);
}

bool find_wanted_description_at(const WantedTags& tags, int entry,
                                std::string_view tag,
                                std::string_view* description) {
  if (entry < 0 || size_t(entry) >= tags.entries.size()) {
    return find_wanted_description(tags, tag, description);
  }
  const WantedEntry& e = tags.entries[size_t(entry)];
  if (e.key_size != tag.size()) {
    return find_wanted_description(tags, tag, description);
  }
  for (size_t i = 0; i < tag.size(); ++i) {
    if (e.key[i] != upper_ascii(tag[i])) {
      return find_wanted_description(tags, tag, description);
    }
  }
  if (!e.found) {
    return false;
  }
  *description =
      std::string_view(tags.descriptions).substr(e.description_at,
                                                 e.description_size);
  return true;
}
