#include "areas/passes.h"

#include "areas/rules.h"
#include "base/text.h"
#include "record/record_io.h"

namespace {

PassResult ended(PassEnd end, std::string err = "") {
  return PassResult{end, std::move(err)};
}

PassResult single_area_pass(const RunSettings& s, platform::ByteFile& config,
                            const PassPlan& plan) {
  RecordReader reader(config);
  AreaRecord record;
  uint64_t offset;
  std::string err;
  for (;;) {
    platform::ReadResult r = reader.next(&record, &offset, &err);
    if (r == platform::ReadResult::kError) {
      return ended(PassEnd::kReadError, err);
    }
    if (r == platform::ReadResult::kShort) {
      return ended(PassEnd::kTagNotInConfig);
    }
    if (equal_ignoring_case(s.search_tag, get_text(record, kTag))) {
      break;
    }
  }

  std::string_view description = s.forced_description;
  if (plan.lookup && !plan.lookup(s.search_tag, &description)) {
    return ended(PassEnd::kTagNotInList);
  }
  apply_update_rules(s, description, &record);
  // This pass ends both texts it was given a value for, whether or not the
  // rule copied it.
  if (!description.empty()) {
    record.bytes[kDescription.end() - 1] = 0;
  }
  if (!s.origin_line.empty()) {
    record.bytes[kOrigin.end() - 1] = 0;
  }
  if (plan.write && !config.write_at(offset, record.bytes, kRecordSize, &err)) {
    return ended(PassEnd::kWriteError, err);
  }
  if (plan.visit) {
    plan.visit(offset, reader.last_read(), record);
  }
  return ended(PassEnd::kDone);
}

PassResult all_areas_pass(const RunSettings& s, platform::ByteFile& config,
                          const PassPlan& plan) {
  RecordReader reader(config);
  RecordWriter writer(config);
  AreaRecord record;
  uint64_t offset;
  std::string err;
  plan.progress->start();
  for (;;) {
    platform::ReadResult r = reader.next(&record, &offset, &err);
    if (r != platform::ReadResult::kFull) {
      std::string write_err;
      if (!writer.flush(&write_err)) {
        return ended(PassEnd::kWriteError, write_err);
      }
      if (r == platform::ReadResult::kError) {
        return ended(PassEnd::kReadError, err);
      }
      return ended(PassEnd::kDone);
    }
    std::string_view tag = get_text(record, kTag);
    plan.progress->area(tag);
    std::string_view description;
    if (plan.lookup && plan.lookup(tag, &description)) {
      plan.progress->found(description);
    }
    if (apply_update_rules(s, description, &record) && plan.write &&
        !writer.put(offset, record, &err)) {
      return ended(PassEnd::kWriteError, err);
    }
    if (plan.visit) {
      plan.visit(offset, reader.last_read(), record);
    }
  }
}

}  // namespace

PassResult run_update_phase(const RunSettings& s, platform::ByteFile& config,
                            const PassPlan& plan) {
  if (!s.search_tag.empty()) {
    return single_area_pass(s, config, plan);
  }
  return all_areas_pass(s, config, plan);
}
