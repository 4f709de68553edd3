// The update phase: fills fields of one tagged area record, or of every
// record, as the records stream past a batch at a time; the records are
// handed on to a sink as it goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "areas/rules.h"
#include "base/problem.h"
#include "base/settings.h"
#include "record/coding.h"
#include "record/layout.h"

// Gives the description the list holds for a tag, or false when it holds
// none.  The pass takes any lookup called so (see run_update_phase); this
// one holds any such function.
using DescriptionLookup =
    std::function<bool(std::string_view tag, std::string_view* description)>;

// Hands the pass the file's whole records a batch at a time: `*count` of
// them at `*records`, which the pass changes in place, the first at
// `*offset` of the file.  *count is 0 at the end.  Fails with the system's
// reason when reading failed.
using NextRecords =
    std::function<Problem(uint8_t** records, size_t* count, uint64_t* offset)>;

// Where a pass hands its records as it goes.
class RecordSink {
 public:
  virtual ~RecordSink() = default;
  // A pass has a record in hand, before the rules (the single-area pass its
  // one area): its tag as stored, whether the list gave it a description,
  // and which, and whether the rules keep the record's own instead (`kept`:
  // it is filled, and -f is not given).
  virtual void in_hand(std::string_view tag, bool found,
                       std::string_view description, bool kept) = 0;
  // Whether changed() is to be handed the records' bytes before the rules.
  virtual bool wants_before() const = 0;
  // Takes a record whose bytes the rules changed, at `offset` of the file,
  // with its bytes before the rules (when wants_before(), else null) and
  // after; a record left as it was is not handed on.  Fails with the
  // system's reason when writing it failed.
  virtual Problem changed(uint64_t offset, const uint8_t* before,
                          const uint8_t* after) = 0;
  // Sees every whole record, in file order, as the pass leaves it.
  virtual void record_done(const uint8_t* record) = 0;
  // The batch is done with, before its bytes go: what changed() took from
  // it is to be written now.  Fails with the system's reason when that
  // failed.
  virtual Problem batch_done() = 0;
  // True when the all-areas pass is to change no more records: it then
  // leaves the records after alone, and asks no more.
  virtual bool stop() = 0;
};

// Whether a record's tag is `tag`, letters compared without regard to case.
bool tagged(const uint8_t* record, std::string_view tag);

// ---- The pass's steps, for run_update_phase() below ----------------------

// Applies the rules to the record at `r`, which lies at `offset`, and
// hands it on when its bytes changed: a rule that wrote the value already
// there changed nothing, and such a record is not written back.  The
// single-area pass (`single`) ends both texts it was given a value for,
// whether or not the rule copied it.
Problem update_record(const RunSettings& s, std::string_view description,
                      uint8_t* r, uint64_t offset, bool single,
                      RecordSink* sink);

// What became of the record in hand: false when the pass has to end, with
// how in *end, from the problem writing it gave.
bool record_written(const RunSettings& s, const Problem& p, Problem* end);

// What the pass does with one record, with the descriptions `lookup` gives
// (none: from -u); false when it has to end.
template <class Lookup>
struct Pass {
  Pass(const RunSettings& settings, const Lookup* l, RecordSink* k)
      : s(settings), lookup(l), sink(k), single(!settings.search_tag.empty()) {}
  const RunSettings& s;
  const Lookup* lookup;
  RecordSink* sink;
  bool single;
  bool matched = false;
  bool stopped = false;
  Problem end;  // how the pass ended, when not as it should

  bool record(uint8_t* r, uint64_t offset) {
    if (single) {
      return single_area(r, offset);
    }
    stopped = stopped || sink->stop();
    if (stopped) {
      return true;
    }
    std::string_view tag = decode_text(r, kTag);
    std::string_view description;
    bool found = lookup && (*lookup)(tag, &description);
    sink->in_hand(tag, found, description,
                  found && keeps_description(s, description, r));
    return record_written(
        s, update_record(s, description, r, offset, false, sink), &end);
  }

  bool single_area(uint8_t* r, uint64_t offset) {
    if (matched || !tagged(r, s.search_tag_text)) {
      return true;
    }
    matched = true;
    std::string_view description = s.description().text;
    if (lookup && !(*lookup)(s.search_tag_text, &description)) {
      end = Problem::tag_not_in_list(s.search_tag, s.list_names());
      return true;
    }
    sink->in_hand(decode_text(r, kTag), lookup != nullptr, description,
                  lookup && keeps_description(s, description, r));
    return record_written(
        s, update_record(s, description, r, offset, true, sink), &end);
  }
};

// Runs the single-area pass when the settings name a search tag, else the
// all-areas pass, over the records `next` hands out, with the descriptions
// `*lookup` gives (called as bool (*lookup)(std::string_view tag,
// std::string_view* description); when null, the description comes from
// -u).  Either way every record is read, and handed to the sink as done,
// unless reading or writing fails.  Returns how the pass ended: nothing
// when it went through (stopped by the sink or not); for the single-area
// pass, the search tag not in the configuration file, or not in the list;
// or reading or writing the configuration file failed, with the system's
// reason.  A template, so that the lookup for each record is a plain call.
template <class Lookup>
Problem run_update_phase(const RunSettings& s, const NextRecords& next,
                         const Lookup* lookup, RecordSink* sink) {
  Pass<Lookup> pass(s, lookup, sink);
  for (;;) {
    uint8_t* records;
    size_t count;
    uint64_t offset;
    if (Problem p = next(&records, &count, &offset)) {
      return Problem::error_reading(s.config_path, p.reason);
    }
    if (count == 0) {
      break;
    }
    for (size_t k = 0; k < count; ++k) {
      uint8_t* r = records + k * kRecordSize;
      if (!pass.record(r, offset + k * kRecordSize)) {
        return pass.end;
      }
      sink->record_done(r);
    }
    if (Problem p = sink->batch_done()) {
      return Problem::error_writing(s.config_path, p.reason);
    }
  }
  if (pass.single && !pass.matched) {
    return Problem::tag_not_in_config(s.search_tag, s.config_path);
  }
  return pass.end;
}

// The same with a lookup held as a DescriptionLookup, which may be empty.
Problem run_update_phase(const RunSettings& s, const NextRecords& next,
                         const DescriptionLookup& lookup, RecordSink* sink);
