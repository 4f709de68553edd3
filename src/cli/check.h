// The checks that settings pass before the banner is shown.
#pragma once

#include <cstddef>

#include "base/settings.h"

// Runs the checks in their order and returns the message of the first that
// fails, or nullptr when all pass.
const char* check_settings(const RunSettings& settings);

// The longest search tag: longer ones match no record's tag field.
constexpr size_t kSearchTagCapacity = 31;
