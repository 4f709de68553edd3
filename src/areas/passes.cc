#include "areas/passes.h"

#include <cstring>

#include "areas/rules.h"
#include "base/text.h"
#include "record/coding.h"

Problem update_record(const RunSettings& s, std::string_view description,
                      uint8_t* r, uint64_t offset, bool single,
                      RecordSink* sink) {
  uint8_t before[kRecordSize];
  std::memcpy(before, r, kRecordSize);
  apply_update_rules(s, description, r);
  if (single) {
    end_given_texts(s, description, r);
  }
  if (std::memcmp(before, r, kRecordSize) == 0) {
    return {};
  }
  return sink->changed(offset, sink->wants_before() ? before : nullptr, r);
}

bool record_written(const RunSettings& s, const Problem& p, Problem* end) {
  if (p) {
    *end = Problem::error_writing(s.config_path, p.reason);
  }
  return !p;
}

bool tagged(const uint8_t* record, std::string_view tag) {
  return equal_ignoring_case(tag, decode_text(record, kTag));
}

Problem run_update_phase(const RunSettings& s, const NextRecords& next,
                         const DescriptionLookup& lookup, RecordSink* sink) {
  return run_update_phase(s, next, lookup ? &lookup : nullptr, sink);
}
