#include "areas/passes.h"

#include <cstring>

#include "areas/rules.h"
#include "base/text.h"
#include "record/coding.h"

namespace {

// Applies the rules to the record at `r`, which lies at `offset`, and
// hands it on when a rule wrote into it.  The single-area pass (`always`)
// ends both texts it was given a value for, whether or not the rule copied
// it, and writes the record back even unchanged.
bool update(const RunSettings& s, std::string_view description, uint8_t* r,
            uint64_t offset, bool always, const PassHooks& hooks,
            std::string* err) {
  uint8_t before[kRecordSize];
  if (hooks.keep_before) {
    std::memcpy(before, r, kRecordSize);
  }
  bool changed = apply_update_rules(s, description, r);
  if (always) {
    end_given_texts(s, description, r);
  }
  if (!(changed || always) || !hooks.changed) {
    return true;
  }
  return hooks.changed(offset, hooks.keep_before ? before : nullptr, r, err);
}

// What the pass does with one record; false when it has to end.
struct Pass {
  Pass(const RunSettings& settings, const PassHooks& h)
      : s(settings), hooks(h), single(!settings.search_tag.empty()) {}
  const RunSettings& s;
  const PassHooks& hooks;
  bool single;
  bool matched = false;
  bool stopped = false;
  PassResult result;

  bool record(uint8_t* r, uint64_t offset) {
    if (single) {
      return single_area(r, offset);
    }
    if (!stopped && hooks.stop && hooks.stop()) {
      stopped = true;
      result.end = PassEnd::kStopped;
    }
    if (stopped) {
      return true;
    }
    std::string_view tag = decode_text(r, kTag);
    if (hooks.area) {
      hooks.area(tag);
    }
    std::string_view description;
    if (hooks.lookup && hooks.lookup(offset / kRecordSize, tag, &description) &&
        hooks.found) {
      hooks.found(tag, description);
    }
    return written(update(s, description, r, offset, false, hooks,
                          &result.err));
  }

  bool single_area(uint8_t* r, uint64_t offset) {
    if (matched || !tagged(r, s.search_tag_text)) {
      return true;
    }
    matched = true;
    std::string_view description = s.description().text;
    if (hooks.lookup &&
        !hooks.lookup(offset / kRecordSize, s.search_tag_text, &description)) {
      result.end = PassEnd::kTagNotInList;
      return true;
    }
    return written(update(s, description, r, offset, true, hooks,
                          &result.err));
  }

  bool written(bool ok) {
    if (!ok) {
      result.end = PassEnd::kWriteError;
    }
    return ok;
  }
};

}  // namespace

bool tagged(const uint8_t* record, std::string_view tag) {
  return equal_ignoring_case(tag, decode_text(record, kTag));
}

PassResult run_update_phase(const RunSettings& s, const NextRecords& next,
                            const PassHooks& hooks) {
  Pass pass(s, hooks);
  if (!pass.single && hooks.start) {
    hooks.start();
  }
  for (;;) {
    uint8_t* records;
    size_t count;
    uint64_t offset;
    if (!next(&records, &count, &offset, &pass.result.err)) {
      pass.result.end = PassEnd::kReadError;
      return pass.result;
    }
    if (count == 0) {
      break;
    }
    for (size_t k = 0; k < count; ++k) {
      uint8_t* r = records + k * kRecordSize;
      if (!pass.record(r, offset + k * kRecordSize)) {
        return pass.result;
      }
      if (hooks.visit) {
        hooks.visit(r);
      }
    }
    if (hooks.batch_done && !hooks.batch_done(&pass.result.err)) {
      pass.result.end = PassEnd::kWriteError;
      return pass.result;
    }
  }
  if (pass.single && !pass.matched) {
    pass.result.end = PassEnd::kTagNotInConfig;
  }
  return pass.result;
}
