// The board's access levels: a letter for the command line and the area
// listing, a name for the summary, and the byte stored in a record.  The
// byte 0 is no level: a level not set, in the settings as in a record.
#pragma once

#include <cstdint>

struct AccessLevel {
  char letter;
  const char* name;
  uint8_t value;
};

constexpr int kAccessLevelCount = 12;
extern const AccessLevel kAccessLevels[kAccessLevelCount];

// The level whose letter is `letter` (either case), or nullptr.
const AccessLevel* find_access_level(char letter);

// The level stored as `value`, or nullptr for 0 and for bytes that are no
// level.
const AccessLevel* access_level_of(uint8_t value);
