// The checks that settings pass before the banner is shown.
#pragma once

#include <cstddef>
#include <string>

#include "base/settings.h"

// Runs the checks in their order and returns the message of the first that
// fails, or an empty text when all pass.
std::string check_settings(const RunSettings& settings);

// The longest search tag: longer ones match no record's tag field.
constexpr size_t kSearchTagCapacity = 31;
