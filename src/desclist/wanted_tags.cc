#include "desclist/wanted_tags.h"

#include <cstring>

#include "base/text.h"

namespace {

bool holds_blank(std::string_view tag) {
  return std::memchr(tag.data(), ' ', tag.size()) ||
         std::memchr(tag.data(), '\t', tag.size());
}

// Copies `tag`, at most kLongestTag bytes, into `upper` with a to z taken
// as A to Z, and gives the copy.
std::string_view upper_tag(std::string_view tag, char (&upper)[kLongestTag]) {
  for (size_t i = 0; i < tag.size(); ++i) {
    upper[i] = upper_ascii(tag[i]);
  }
  return std::string_view(upper, tag.size());
}

}  // namespace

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
  tags->descriptions.clear();
  // Room for a description of every tag, so that finding them never copies
  // the ones found before; memory the system gives only as it is written.
  tags->descriptions.reserve((expected < kMostAreas ? expected : kMostAreas) *
                             kFoundDescriptionMost);
  tags->unmatchable = 0;
}

Problem add_wanted_tag(WantedTags* tags, std::string_view tag) {
  if (tag.size() > kLongestTag) {
    return Problem::failure("area tag \"" + shown(tag) + "\" is longer than " +
                            std::to_string(kLongestTag) + " characters");
  }
  if (tag.empty() || holds_blank(tag)) {
    ++tags->unmatchable;
    return {};
  }
  char upper[kLongestTag];
  std::string_view key = upper_tag(tag, upper);
  // A tag already held adds nothing, even when the table is full.
  if (tags->entries.size() == kMostAreas &&
      tags->entries.find(key) == tags->entries.end()) {
    return Problem::failure("more than " + std::to_string(kMostAreas) +
                            " different area tags");
  }
  tags->entries.emplace(key, WantedEntry());
  return {};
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
  auto at = tags.entries.find(upper_tag(tag, upper));
  if (at == tags.entries.end() || !at->second.found) {
    return false;
  }
  const WantedEntry& entry = at->second;
  *list = entry.list;
  if (cut) {
    *cut = entry.cut;
  }
  *description = std::string_view(tags.descriptions)
                     .substr(entry.description_at, entry.description_size);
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
  auto at = tags->entries.find(upper);
  return at == tags->entries.end() ? nullptr : &at->second;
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
