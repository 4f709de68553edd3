// The update phase: fills fields of one tagged area record, or of every
// record, as the records stream past a batch at a time; what changed is
// handed on as it goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/settings.h"

// Gives the description the list holds for a tag, that of record number
// `record` of the file, or false when it holds none.
using DescriptionLookup = std::function<bool(
    size_t record, std::string_view tag, std::string_view* description)>;

// Hands the pass the file's whole records a batch at a time: `*count` of
// them at `*records`, which the pass changes in place, the first at
// `*offset` of the file.  *count is 0 at the end.  False, with the reason
// in *err, when reading failed.
using NextRecords = std::function<bool(uint8_t** records, size_t* count,
                                       uint64_t* offset, std::string* err)>;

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
  // The batch is done with, before its bytes go: what `changed` took from
  // it is to be written now.  May be empty.
  std::function<bool(std::string* err)> batch_done;
  // Sees every whole record, in file order, as the pass leaves it.  May be
  // empty.
  std::function<void(const uint8_t* record)> visit;
  // True when the pass is to change no more records.  May be empty.
  std::function<bool()> stop;
};

// How a pass ended.
enum class PassEnd {
  kDone,
  kTagNotInConfig,  // single-area pass: no record carries the search tag
  kTagNotInList,    // single-area pass: the list has no description for it
  kReadError,       // see err
  kWriteError,      // see err
  kStopped,         // stop() said so; the records after were left alone
};

struct PassResult {
  PassEnd end = PassEnd::kDone;
  std::string err;  // the system's reason, for an I/O error
};

// Runs the single-area pass when the settings name a search tag, else the
// all-areas pass, over the records `next` hands out.  Either way every
// record is read, and visited, unless reading or writing fails.
PassResult run_update_phase(const RunSettings& settings,
                            const NextRecords& next, const PassHooks& hooks);

// Whether a record's tag is `tag`, letters compared without regard to case.
bool tagged(const uint8_t* record, std::string_view tag);
