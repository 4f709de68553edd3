#include "areas/passes.h"

#include <cstring>

#include "areas/rules.h"
#include "base/text.h"
#include "record/coding.h"

namespace {

PassResult ended(PassEnd end, std::string err = "") {
  return PassResult{end, std::move(err)};
}

// Applies the rules to the record at `r`, record `k`, and hands it on when
// a rule wrote into it.
bool update(const RunSettings& s, std::string_view description, uint8_t* r,
            size_t k, bool always, const PassHooks& hooks, std::string* err) {
  uint8_t before[kRecordSize];
  if (hooks.keep_before) {
    std::memcpy(before, r, kRecordSize);
  }
  bool changed = apply_update_rules(s, description, r);
  // The single-area pass ends both texts it was given a value for, whether
  // or not the rule copied it, and writes the record back even unchanged.
  if (always) {
    if (!description.empty()) {
      r[kDescription.end() - 1] = 0;
    }
    if (!s.field('o').text.empty()) {
      r[kOrigin.end() - 1] = 0;
    }
  }
  if (!(changed || always) || !hooks.changed) {
    return true;
  }
  return hooks.changed(uint64_t(k) * kRecordSize,
                       hooks.keep_before ? before : nullptr, r, err);
}

PassResult single_area_pass(const RunSettings& s, uint8_t* records,
                            size_t count, const PassHooks& hooks) {
  size_t k = find_tagged(records, count, s.search_tag_text);
  if (k == count) {
    return ended(PassEnd::kTagNotInConfig);
  }
  std::string_view description = s.field('u').text;
  if (hooks.lookup && !hooks.lookup(s.search_tag_text, &description)) {
    return ended(PassEnd::kTagNotInList);
  }
  std::string err;
  if (!update(s, description, records + k * kRecordSize, k, true, hooks,
              &err)) {
    return ended(PassEnd::kWriteError, err);
  }
  return ended(PassEnd::kDone);
}

PassResult all_areas_pass(const RunSettings& s, uint8_t* records, size_t count,
                          const PassHooks& hooks) {
  std::string err;
  if (hooks.start) {
    hooks.start();
  }
  for (size_t k = 0; k < count; ++k) {
    if (hooks.stop && hooks.stop()) {
      return ended(PassEnd::kStopped);
    }
    uint8_t* r = records + k * kRecordSize;
    std::string_view tag = decode_text(r, kTag);
    if (hooks.area) {
      hooks.area(tag);
    }
    std::string_view description;
    if (hooks.lookup && hooks.lookup(tag, &description) && hooks.found) {
      hooks.found(tag, description);
    }
    if (!update(s, description, r, k, false, hooks, &err)) {
      return ended(PassEnd::kWriteError, err);
    }
  }
  return ended(PassEnd::kDone);
}

}  // namespace

size_t find_tagged(const uint8_t* records, size_t count,
                   std::string_view tag) {
  size_t k = 0;
  while (k < count &&
         !equal_ignoring_case(tag, decode_text(records + k * kRecordSize, kTag))) {
    ++k;
  }
  return k;
}

PassResult run_update_phase(const RunSettings& s, uint8_t* records,
                            size_t count, const PassHooks& hooks) {
  if (!s.search_tag.empty()) {
    return single_area_pass(s, records, count, hooks);
  }
  return all_areas_pass(s, records, count, hooks);
}
