// The update phase: fills fields of one tagged area record, or of every
// record, as the records stream past a batch at a time; the records are
// handed on to a sink as it goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "areas/rules.h"
#include "base/problem.h"
#include "base/settings.h"
#include "record/layout.h"

// A description the lists hold for a tag, and the list that gave it, by its
// place among the lists given.
struct FoundDescription {
  std::string_view text;
  size_t list = 0;
  bool cut = false;  // the list's was longer than the field, and was cut
};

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
  // A pass has a record in hand, once the rules are applied and before it
  // is handed on (the single-area pass its one area): its tag as stored,
  // whether a list gave it a description, which description and which
  // list, whether the rules keep the record's own instead (`kept`: it is
  // filled, and -f is not given), and what each rule did (`rules`).
  virtual void in_hand(std::string_view tag, bool found,
                       std::string_view description, size_t list, bool kept,
                       const RulesOutcome& rules) = 0;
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

// What the pass does with the records, but for finding their descriptions:
// run_update_phase() below drives it, a record at a time.
class UpdatePass {
 public:
  // `lists`: the descriptions come from the lists, else from -u.
  UpdatePass(const RunSettings& settings, bool lists, RecordSink* sink);
  // The next batch, as `next` hands it; false at the end, or when reading
  // failed (end() then says so).
  bool next_batch(const NextRecords& next, uint8_t** records, size_t* count,
                  uint64_t* offset);
  // Whether the pass takes the record at `r` in hand, and the tag to look
  // its description up by: the all-areas pass takes every record until the
  // sink stops it, the single-area pass the first that carries the tag.
  bool takes(const uint8_t* r, std::string_view* tag);
  // Updates the record taken at `r`, which lies at `offset`, with the
  // description the lists gave it (`found`), and hands it on; false when
  // the pass has to end.
  bool update(uint8_t* r, uint64_t offset,
              const std::optional<FoundDescription>& found);
  // The batch is done with; false when writing it failed.
  bool batch_done();
  // How the pass ended: see run_update_phase().
  Problem end() const;

 private:
  bool written(const Problem& p);

  const RunSettings& s_;
  bool lists_;
  RecordSink* sink_;
  bool single_;
  RuleRows rows_;  // the rows the rules apply
  bool matched_ = false;
  bool stopped_ = false;
  std::string_view tag_;  // the tag of the record taken, as stored
  Problem end_;           // how the pass ended, when not as it should
};

// Runs the single-area pass when the settings name a search tag, else the
// all-areas pass, over the records `next` hands out, with the descriptions
// `*lookup` gives, called as
//   std::optional<FoundDescription> (*lookup)(size_t record,
//                                             std::string_view tag)
// for what the lists hold for a tag, or nothing when they hold none (when
// `lookup` is null, the description comes from -u).  Either way every
// record is read, and handed to the sink as done, unless reading or
// writing fails.  Returns how the pass ended: nothing when it went through
// (stopped by the sink or not); for the single-area pass, the search tag
// not in the configuration file, or not in the list; or reading or writing
// the configuration file failed, with the system's reason.  A template
// over the lookup, so that each record's is a plain call.
template <class Lookup>
Problem run_update_phase(const RunSettings& settings, const NextRecords& next,
                         const Lookup* lookup, RecordSink* sink) {
  UpdatePass pass(settings, lookup != nullptr, sink);
  uint8_t* records;
  size_t count;
  uint64_t offset;
  while (pass.next_batch(next, &records, &count, &offset)) {
    for (size_t k = 0; k < count; ++k) {
      uint8_t* r = records + k * kRecordSize;
      std::string_view tag;
      if (pass.takes(r, &tag)) {
        std::optional<FoundDescription> found;
        if (lookup) {
          found = (*lookup)(size_t(offset / kRecordSize) + k, tag);
        }
        if (!pass.update(r, offset + k * kRecordSize, found)) {
          return pass.end();
        }
      }
      sink->record_done(r);
    }
    if (!pass.batch_done()) {
      return pass.end();
    }
  }
  return pass.end();
}
