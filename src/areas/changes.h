// What an update changed in one record, field by field, for the preview.
#pragma once

#include <string>
#include <vector>

#include "record/area_record.h"

struct FieldChange {
  const char* field;   // as the preview names it: "description", ...
  std::string before;  // shown as the console shows it: texts quoted,
  std::string after;   // levels by name, flags as the summary has them
};

// The fields the tool owns whose bytes differ between `before` and
// `after`, in the order of the update rules.
std::vector<FieldChange> field_changes(const AreaRecord& before,
                                       const AreaRecord& after);
