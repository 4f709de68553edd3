// The update rules: which fields of one area record a run fills in.
#pragma once

#include <string_view>

#include "base/settings.h"
#include "record/area_record.h"

// Applies the update rules to one record in their order.  `description` is
// the description to apply (empty for none).  A field is written when it is
// empty in the record, or always with -f; the flags are written whenever -g
// was given.  Returns true when any rule wrote into the record, even a
// value equal to the one already there.
bool apply_update_rules(const RunSettings& settings,
                        std::string_view description, AreaRecord* record);
