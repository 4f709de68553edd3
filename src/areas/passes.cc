#include "areas/passes.h"

#include <cstring>

#include "areas/rules.h"
#include "base/text.h"
#include "record/coding.h"

namespace {

// Applies the rules to the record at `r`, and tells whether they changed
// its bytes: a rule that wrote the value already there changed nothing.
// Its bytes before them are kept in `before` when they did.  The
// single-area pass (`single`) ends both texts it was given a value for,
// whether or not the rule copied it.
RulesOutcome apply(const RunSettings& s, const RuleRows& rows,
                   std::string_view description, uint8_t* r, bool single,
                   uint8_t* before, bool* changed) {
  RulesOutcome outcome;
  if (single) {
    std::memcpy(before, r, kRecordSize);
    outcome = apply_update_rules(s, rows, description, r);
    end_given_texts(s, description, r);
  } else {
    // A record no rule writes is left as it was, and its bytes are not
    // copied.
    outcome = apply_update_rules(s, rows, description, r, before);
    if (!outcome.wrote) {
      *changed = false;
      return outcome;
    }
  }
  *changed = std::memcmp(before, r, kRecordSize) != 0;
  return outcome;
}

// Hands the record at `r`, which lies at `offset`, on when its bytes
// changed; a record left as it was is not written back.
Problem hand_on(bool changed, const uint8_t* before, uint8_t* r,
                uint64_t offset, RecordSink* sink) {
  if (!changed) {
    return {};
  }
  return sink->changed(offset, sink->wants_before() ? before : nullptr, r);
}

}  // namespace

bool tagged(const uint8_t* record, std::string_view tag) {
  return equal_ignoring_case(tag, decode_text(record, kTag));
}

UpdatePass::UpdatePass(const RunSettings& settings, bool lists,
                       RecordSink* sink)
    : s_(settings),
      lists_(lists),
      sink_(sink),
      single_(!settings.search_tag.empty()),
      rows_(rows_with_values(settings)) {}

bool UpdatePass::next_batch(const NextRecords& next, uint8_t** records,
                            size_t* count, uint64_t* offset) {
  if (Problem p = next(records, count, offset)) {
    end_ = Problem::error_reading(s_.config_path, p.reason);
    return false;
  }
  return *count > 0;
}

bool UpdatePass::takes(const uint8_t* r, std::string_view* tag) {
  if (single_) {
    if (matched_ || !tagged(r, s_.search_tag_text)) {
      return false;
    }
    matched_ = true;
    tag_ = decode_text(r, kTag);
    *tag = s_.search_tag_text;
    return true;
  }
  stopped_ = stopped_ || sink_->stop();
  if (stopped_) {
    return false;
  }
  tag_ = decode_text(r, kTag);
  *tag = tag_;
  return true;
}

bool UpdatePass::update(uint8_t* r, uint64_t offset,
                        const std::optional<FoundDescription>& found) {
  std::string_view description;
  if (single_ && !lists_) {
    description = s_.description().text;
  } else if (found) {
    description = found->text;
  } else if (single_) {
    end_ = Problem::tag_not_in_list(s_.search_tag, s_.list_names());
    return true;
  }
  bool kept = found && keeps_description(s_, description, r);
  uint8_t before[kRecordSize];
  bool changed;
  RulesOutcome rules =
      apply(s_, rows_, description, r, single_, before, &changed);
  // A description the list cut to the field is one the rules cut.
  rules.cut[kDescriptionRow] |= found && found->cut && !kept;
  // No rule writes the tag: `tag_` still reads it.
  sink_->in_hand(tag_, found.has_value(), description, found ? found->list : 0,
                 kept, rules);
  return written(hand_on(changed, before, r, offset, sink_));
}

bool UpdatePass::batch_done() {
  if (Problem p = sink_->batch_done()) {
    end_ = Problem::error_writing(s_.config_path, p.reason);
    return false;
  }
  return true;
}

Problem UpdatePass::end() const {
  if (!end_ && single_ && !matched_) {
    return Problem::tag_not_in_config(s_.search_tag, s_.config_path);
  }
  return end_;
}

bool UpdatePass::written(const Problem& p) {
  if (p) {
    end_ = Problem::error_writing(s_.config_path, p.reason);
  }
  return !p;
}
