#include "areas/passes.h"

#include <cstring>

#include "areas/rules.h"
#include "base/text.h"
#include "record/coding.h"

namespace {

// Applies the rules to the record at `r`, keeping its bytes before them in
// `before`.  The single-area pass (`single`) ends both texts it was given a
// value for, whether or not the rule copied it.
RulesOutcome apply(const RunSettings& s, std::string_view description,
                   uint8_t* r, bool single, uint8_t* before) {
  std::memcpy(before, r, kRecordSize);
  RulesOutcome outcome = apply_update_rules(s, description, r);
  if (single) {
    end_given_texts(s, description, r);
  }
  return outcome;
}

// Hands the record at `r`, which lies at `offset`, on when its bytes
// changed: a rule that wrote the value already there changed nothing, and
// such a record is not written back.
Problem hand_on(const uint8_t* before, uint8_t* r, uint64_t offset,
                RecordSink* sink) {
  if (std::memcmp(before, r, kRecordSize) == 0) {
    return {};
  }
  return sink->changed(offset, sink->wants_before() ? before : nullptr, r);
}

// What the pass does with one record; false when it has to end.
struct Pass {
  Pass(const RunSettings& settings, const DescriptionLookup& l, RecordSink* k)
      : s(settings), lookup(l), sink(k), single(!settings.search_tag.empty()) {}
  const RunSettings& s;
  const DescriptionLookup& lookup;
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
    std::optional<FoundDescription> found;
    if (lookup) {
      found = lookup(tag);
    }
    std::string_view description = found ? found->text : std::string_view();
    bool kept = found && keeps_description(s, description, r);
    uint8_t before[kRecordSize];
    RulesOutcome rules = apply(s, description, r, false, before);
    // A description the list cut to the field is one the rules cut.
    rules.cut[kDescriptionRow] |= found && found->cut && !kept;
    // No rule writes the tag: `tag` still reads it.
    sink->in_hand(tag, found.has_value(), description, found ? found->list : 0,
                  kept, rules);
    return written(hand_on(before, r, offset, sink));
  }

  bool single_area(uint8_t* r, uint64_t offset) {
    if (matched || !tagged(r, s.search_tag_text)) {
      return true;
    }
    matched = true;
    std::string_view description = s.description().text;
    size_t list = 0;
    bool cut = false;
    if (lookup) {
      std::optional<FoundDescription> found = lookup(s.search_tag_text);
      if (!found) {
        end = Problem::tag_not_in_list(s.search_tag, s.list_names());
        return true;
      }
      description = found->text;
      list = found->list;
      cut = found->cut;
    }
    bool kept = lookup && keeps_description(s, description, r);
    uint8_t before[kRecordSize];
    RulesOutcome rules = apply(s, description, r, true, before);
    rules.cut[kDescriptionRow] |= cut && !kept;
    sink->in_hand(decode_text(r, kTag), bool(lookup), description, list, kept,
                  rules);
    return written(hand_on(before, r, offset, sink));
  }

  bool written(const Problem& p) {
    if (p) {
      end = Problem::error_writing(s.config_path, p.reason);
    }
    return !p;
  }
};

}  // namespace

bool tagged(const uint8_t* record, std::string_view tag) {
  return equal_ignoring_case(tag, decode_text(record, kTag));
}

Problem run_update_phase(const RunSettings& s, const NextRecords& next,
                         const DescriptionLookup& lookup, RecordSink* sink) {
  Pass pass(s, lookup, sink);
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
