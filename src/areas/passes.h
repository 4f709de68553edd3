// The update phase: fills fields of one tagged area record, or of every
// record, held in memory; what changed is handed on as it goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/settings.h"

// Gives the description the list holds for a tag, or false when it holds
// none.
using DescriptionLookup =
    std::function<bool(std::string_view tag, std::string_view* description)>;

// What a pass is handed.
struct PassHooks {
  DescriptionLookup lookup;  // empty: the description comes from -u
  // The all-areas pass's progress: its start, the record in hand, by its
  // tag as stored, and the description the list gave it.  May be empty.
  std::function<void()> start;
  std::function<void(std::string_view tag)> area;
  std::function<void(std::string_view tag, std::string_view description)>
      found;
  // Takes a record a rule wrote into, at `offset` of the file, with its
  // bytes before the rules (only when `keep_before`, else null) and after.
  // False, with the reason in *err, when writing it failed.
  std::function<bool(uint64_t offset, const uint8_t* before,
                     const uint8_t* after, std::string* err)>
      changed;
  bool keep_before = false;
  // True when the pass is to stop before the next record.  May be empty.
  std::function<bool()> stop;
};

// How a pass ended.
enum class PassEnd {
  kDone,
  kTagNotInConfig,  // single-area pass: no record carries the search tag
  kTagNotInList,    // single-area pass: the list has no description for it
  kWriteError,      // see err
  kStopped,         // stop() said so
};

struct PassResult {
  PassEnd end = PassEnd::kDone;
  std::string err;  // the system's reason, for a write error
};

// The first of the `count` records at `records` whose tag is `tag`,
// letters compared without regard to case; `count` when none is.
size_t find_tagged(const uint8_t* records, size_t count, std::string_view tag);

// Runs the single-area pass when the settings name a search tag, else the
// all-areas pass, over the `count` whole records at `records`, which it
// changes in place.
PassResult run_update_phase(const RunSettings& settings, uint8_t* records,
                            size_t count, const PassHooks& hooks);
