// The update phase: fills fields of one tagged area record, or of every
// record, and writes changed records back in place.
#pragma once

#include <string_view>

#include "areas/area_record.h"
#include "cli/settings.h"
#include "platform/files.h"

struct DescList;

// Opens the configuration file named by the settings for reading and
// writing.  On failure prints its message and returns false.
bool open_config_file(const RunSettings& settings, platform::ByteFile* config);

// Applies the update rules to one record in their order.  `description` is
// the description to apply (empty for none).  Returns true when any rule
// wrote into the record, even a value equal to the one already there.
bool apply_update_rules(const RunSettings& settings,
                        std::string_view description, AreaRecord* record);

// Runs the single-area pass when the settings name a search tag, else the
// all-areas pass.  Descriptions come from `list` when it is not null, else
// from the settings.  Returns false when it reported a problem (a tag not
// found, an I/O error); the run then still goes on to its end.
bool run_update_phase(const RunSettings& settings, platform::ByteFile& config,
                      const DescList* list);
