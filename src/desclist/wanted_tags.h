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
// The table is sized to stay in the processor's cache while a list of any
// length streams through it: a flat array of slots, open addressing with
// linear probing, a flat array of entries, and the descriptions packed in
// one string.  Nothing is allocated per entry.
//
//   slots[i]      32 bits: 0 when free, else the top 16 bits of the tag's
//                 hash (bits 31-16) and the entry's index + 1 (bits 15-0);
//                 a power of two in number, never more than half of them
//                 used: 256 KiB for 32,767 tags
//   entries[e]    44 bytes: the tag upper-cased and its length, whether a
//                 description was found, and where it lies in
//                 `descriptions` and its length (1.4 MiB for 32,767 tags)
//   descriptions  the descriptions found, one after another, in the order
//                 they were found
//
// A lookup that misses reads one or two slots; one that hits reads one
// entry as well, whose place follows from the slot alone, so that a scan
// can fetch it ahead.  Descriptions are appended as they are found.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/problem.h"
#include "record/layout.h"

// As many tags as a board has areas at most.
constexpr size_t kMostWantedTags = 32767;
// The longest tag: a record's tag field without a NUL in it.
constexpr size_t kWantedTagMost = kTag.width;
// The longest description kept: what a record's description field holds.
constexpr size_t kFoundDescriptionMost = kDescription.capacity();

struct WantedEntry {
  char key[kWantedTagMost];  // upper-cased; key_size of them count
  uint8_t key_size;
  bool found;
  uint8_t description_size;
  uint32_t description_at;
};

struct WantedTags {
  std::vector<uint32_t> slots;
  std::vector<WantedEntry> entries;
  std::string descriptions;
  // Tags taken that can never match: empty, or holding a space or a tab.
  size_t unmatchable = 0;
};

// Empties the table, with room for `expected` tags before it grows.
void reset_wanted_tags(WantedTags* tags, size_t expected);

// Adds `tag`, as a record holds it (get_text(record, kTag)) or as -a gives
// it.  A tag that differs from one already in the table only in case adds
// nothing.  Fails, with a reason that names the limit, for a tag longer
// than kWantedTagMost bytes and for the first tag beyond kMostWantedTags
// different ones.
// `*entry`, when asked for, is the entry that holds the tag, or -1 for one
// that can never match.
Problem add_wanted_tag(WantedTags* tags, std::string_view tag,
                       int* entry = nullptr);

// Forgets every description found, keeping the tags, so that the list can
// be scanned again.
void clear_found_descriptions(WantedTags* tags);

// The description found for `tag` (letters compared without regard to
// case), or false when the table has no such tag or none was found for it.
// The view stays good until the table is next changed.
bool find_wanted_description(const WantedTags& tags, std::string_view tag,
                             std::string_view* description);

// The same, asked by the entry add_wanted_tag() gave for the tag: as sure,
// since the entry's tag is held against `tag`, and quicker, with no hash
// and no probe; another tag is looked up as find_wanted_description() does.
bool find_wanted_description_at(const WantedTags& tags, int entry,
                                std::string_view tag,
                                std::string_view* description);

// How many of the table's entries have a description.
size_t found_description_count(const WantedTags& tags);

// ---- For the list scan ----------------------------------------------------

// Room for a tag and the bytes after it up to a multiple of eight.
constexpr size_t kPaddedTagMost = (kWantedTagMost + 7) / 8 * 8 + 8;

// The hash of an upper-cased tag, taken eight bytes at a time: the bytes
// after the tag up to the next multiple of eight are read, and left out.
inline uint64_t wanted_key_hash(const char* padded, size_t size) {
  uint64_t h = 0x9e3779b97f4a7c15u ^ size;
  for (size_t i = 0; i < size; i += 8) {
    uint64_t word;
    std::memcpy(&word, padded + i, 8);
    if (size - i < 8) {
      word &= ~uint64_t(0) >> (64 - 8 * (size - i));
    }
    h = (h ^ word) * 0xff51afd7ed558ccdu;
    h ^= h >> 32;
  }
  h *= 0xc4ceb9fe1a85ec53u;
  return h ^ (h >> 29);
}

// Copies `tag` into `padded` with a to z taken as A to Z, for
// wanted_key_hash(); `tag` holds at most kWantedTagMost bytes.
inline void pad_upper_tag(std::string_view tag,
                          char (&padded)[kPaddedTagMost]) {
  std::memset(padded, 0, sizeof padded);
  for (size_t i = 0; i < tag.size(); ++i) {
    char c = tag[i];
    padded[i] = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
  }
}

// The entry of an upper-cased tag whose hash is `hash`, or -1 when the
// table does not hold it.
inline int find_wanted_entry(const WantedTags& tags, const char* upper,
                             size_t size, uint64_t hash) {
  if (tags.slots.empty()) {
    return -1;
  }
  size_t mask = tags.slots.size() - 1;
  uint32_t mark = uint32_t(hash >> 48) << 16;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    uint32_t slot = tags.slots[i];
    if (slot == 0) {
      return -1;
    }
    if ((slot & 0xffff0000u) == mark) {
      int entry = int(slot & 0xffffu) - 1;
      const WantedEntry& e = tags.entries[size_t(entry)];
      if (e.key_size == size && std::memcmp(e.key, upper, size) == 0) {
        return entry;
      }
    }
  }
}

// The entry the first slot from `hash` on with the same top bits names, or
// null: where a lookup of the tag is likely to end, to be fetched ahead.
inline const WantedEntry* wanted_entry_hint(const WantedTags& tags,
                                            uint64_t hash) {
  if (tags.slots.empty()) {
    return nullptr;
  }
  size_t mask = tags.slots.size() - 1;
  uint32_t mark = uint32_t(hash >> 48) << 16;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    uint32_t slot = tags.slots[i];
    if (slot == 0) {
      return nullptr;
    }
    if ((slot & 0xffff0000u) == mark) {
      return &tags.entries[(slot & 0xffffu) - 1];
    }
  }
}

// Keeps `description` (at most kFoundDescriptionMost bytes) as what was
// found for entry `entry`.
void set_found_description(WantedTags* tags, int entry,
                           std::string_view description);
