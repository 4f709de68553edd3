// The tags a run wants descriptions for: those of the board's area records,
// or the one tag given with -a.  A scan of the descriptions list fills in
// the description of each (see list_scan.h), and the update pass then looks
// the records' tags up in it.
//
// Letters a to z and A to Z are compared without regard to case, and only
// they: a byte of 0x80 or above is neither a letter nor a blank.  Tags that
// differ only in case share one entry.  A tag holding a space or a tab is
// taken but never matches, for no tag of a list holds one.
//
// The table is a standard hash map keyed by the tag upper-cased (a to z
// taken as A to Z, every other byte as it is) together with its hash, which
// is worked out as the tag's bytes are upper-cased: a tag is hashed once,
// whether it is added, looked up or read from a list, and a lookup makes no
// string of its own.  The keys' bytes lie in the table's own memory, and
// the descriptions found are kept one after another in one string, so that
// an entry stays small and neither adding nor finding one allocates
// anything of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/problem.h"
#include "record/layout.h"

// As many areas as a board has at most, and so as many tags as a run wants.
constexpr size_t kMostAreas = 32767;
// The longest tag: a record's tag field without a NUL in it.
constexpr size_t kLongestTag = kTag.width;
// The longest description kept: what a record's description field holds.
constexpr size_t kFoundDescriptionMost = kDescription.capacity();

// What the list gave one wanted tag: whether a description was found, and
// where it lies in WantedTags::descriptions.
struct WantedEntry {
  bool found = false;
  uint8_t description_size = 0;
  bool cut = false;   // the list's description was longer, and cut
  uint16_t list = 0;  // the list that gave it, when found
  uint32_t description_at = 0;
};

// A tag as the table keys it: its bytes upper-cased, and their hash.
struct TagKey {
  std::string_view upper;
  size_t hash = 0;
  bool operator==(const TagKey& other) const {
    return hash == other.hash && upper == other.upper;
  }
};

// Each byte as a key holds it, a to z as A to Z and every other byte as it
// is, looked up in a table of the 256 bytes.
struct KeyBytes {
  char of[256];
};
constexpr KeyBytes key_bytes() {
  KeyBytes bytes{};
  for (int c = 0; c < 256; ++c) {
    bytes.of[c] = char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  }
  return bytes;
}
inline constexpr KeyBytes kKeyBytes = key_bytes();
inline char key_byte(char c) { return kKeyBytes.of[(unsigned char)c]; }

// The hash of a tag's upper-cased bytes (FNV-1a), taken a byte at a time
// as they are read: it starts at kTagHashStart, and next_tag_hash() takes
// in each byte in turn.  The same on every system, in 64 bits, and cut to
// the size a hash has there.
constexpr uint64_t kTagHashStart = 14695981039346656037u;
inline uint64_t next_tag_hash(uint64_t hash, char upper) {
  return (hash ^ uint8_t(upper)) * 1099511628211u;
}

// A tag as a list line holds it, not upper-cased, with the hash of its
// bytes upper-cased: looked up where it lies, without a copy.
struct ListedTag {
  std::string_view bytes;
  size_t hash = 0;
};

// The key's hash is already worked out: the map takes it as it is.
struct TagKeyHash {
  using is_transparent = void;
  size_t operator()(const TagKey& key) const noexcept { return key.hash; }
  size_t operator()(const ListedTag& tag) const noexcept { return tag.hash; }
};

// Keys are equal as their hashes and bytes are; a listed tag is a key's
// tag when its bytes upper-cased are the key's.
struct TagKeyEqual {
  using is_transparent = void;
  static bool is_key_of(const ListedTag& tag, const TagKey& key) {
    if (tag.hash != key.hash || tag.bytes.size() != key.upper.size()) {
      return false;
    }
    for (size_t i = 0; i < tag.bytes.size(); ++i) {
      if (key_byte(tag.bytes[i]) != key.upper[i]) {
        return false;
      }
    }
    return true;
  }
  bool operator()(const TagKey& a, const TagKey& b) const { return a == b; }
  bool operator()(const ListedTag& a, const TagKey& b) const {
    return is_key_of(a, b);
  }
  bool operator()(const TagKey& a, const ListedTag& b) const {
    return is_key_of(b, a);
  }
};

// The key of `tag`: its bytes upper-cased into `upper`, which has room for
// them, and their hash.
TagKey tag_key(std::string_view tag, char* upper);
// The tag that starts at `p` and runs up to a byte no higher than a space,
// which must follow it, as it stands, with its hash.
ListedTag listed_tag_at(const char* p);

struct WantedTags {
  // Where the entries are made: one standard resource that hands out
  // memory from large blocks and frees it all at once, with the table, so
  // that an entry costs no allocation of its own.  Held by pointer, so that
  // a table can be moved.
  std::unique_ptr<std::pmr::monotonic_buffer_resource> arena =
      std::make_unique<std::pmr::monotonic_buffer_resource>();
  // Keyed by the tag upper-cased.
  std::pmr::unordered_map<TagKey, WantedEntry, TagKeyHash, TagKeyEqual> entries{
      arena.get()};
  // The keys' bytes, one after another, in room made for the tags the
  // table expects (keys_room bytes, keys_used of them taken): it never
  // moves, so that the keys' views stay good.  The keys of tags beyond the
  // room lie in `arena`.
  std::unique_ptr<char[]> keys;
  size_t keys_room = 0;
  size_t keys_used = 0;
  // The descriptions found, one after another, in the order found.
  std::string descriptions;
  // Tags taken that can never match: empty, or holding a space or a tab.
  size_t unmatchable = 0;
};

// An entry of the table with its key.
using WantedTag = std::pair<const TagKey, WantedEntry>;

// Empties the table, with room for `expected` tags before it grows.  The
// memory of the entries it drops stays with the table until it goes.
void reset_wanted_tags(WantedTags* tags, size_t expected);

// Adds `tag`, as a record holds it (get_text(record, kTag)) or as -a gives
// it.  A tag that differs from one already in the table only in case adds
// nothing.  Fails, with a reason that names the limit, for a tag longer
// than kLongestTag bytes and for the first tag beyond kMostAreas different
// ones.
Problem add_wanted_tag(WantedTags* tags, std::string_view tag);
// The same for a caller that adds a tag for every record: false, with the
// reason in *problem, when the tag is refused; a tag taken makes no Problem.
// *held, when asked for, is then the tag's entry, null for a tag that never
// matches; it stays good until the table is next reset.
bool add_wanted_tag(WantedTags* tags, std::string_view tag, Problem* problem,
                    const WantedTag** held = nullptr);

// Forgets every description the list `list` gave, keeping the tags and
// what other lists gave, so that it can be scanned again.
void clear_found_descriptions(WantedTags* tags, uint16_t list);

// The description found for `tag` (letters compared without regard to
// case), or false when the table has no such tag or none was found for it.
// The view stays good until the table is next changed.
bool find_wanted_description(const WantedTags& tags, std::string_view tag,
                             std::string_view* description);
// The same, with the list that gave it in *list.
bool find_wanted_description(const WantedTags& tags, std::string_view tag,
                             std::string_view* description, size_t* list,
                             bool* cut = nullptr);

// The description `entry`, an entry of `tags` with one found, was given.
inline std::string_view found_description(const WantedTags& tags,
                                          const WantedEntry& entry) {
  return std::string_view(tags.descriptions)
      .substr(entry.description_at, entry.description_size);
}

// How many of the table's entries have a description.
size_t found_description_count(const WantedTags& tags);

// ---- For the list scan ----------------------------------------------------

// The entry of `key`, or null when the table does not hold it.
inline WantedEntry* find_wanted_entry(WantedTags* tags, const TagKey& key) {
  auto at = tags->entries.find(key);
  return at == tags->entries.end() ? nullptr : &at->second;
}
// The entry of `tag`, or null when the table does not hold it.
inline WantedEntry* find_wanted_entry(WantedTags* tags, const ListedTag& tag) {
  auto at = tags->entries.find(tag);
  return at == tags->entries.end() ? nullptr : &at->second;
}
// The same for `upper`, a tag already upper-cased.
WantedEntry* find_wanted_entry(WantedTags* tags, std::string_view upper);

// Keeps `description`, cut to kFoundDescriptionMost bytes, as what the
// list `list` (by its place among the lists given) gave `entry`, an entry
// of `tags`.
// `cut` tells that the list's description was longer.
void set_found_description(WantedTags* tags, WantedEntry* entry,
                           std::string_view description, uint16_t list,
                           bool cut = false);
