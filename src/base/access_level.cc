/*
 * Keeps the table of access levels and finds a row by letter or by stored byte; the pointers
 * returned lead into the table, so callers free nothing.
 */
#include "base/access_level.h"

#include "base/text.h"

const AccessLevel kAccessLevels[kAccessLevelCount] = {
    {'T', "Twit", 0x10},      {'D', "Disgrace", 0x20}, {'L', "Limited", 0x30},
    {'N', "Normal", 0x40},    {'W', "Worthy", 0x50},   {'P', "Privil", 0x60},
    {'F', "Favoured", 0x70},  {'E', "Extra", 0x80},    {'C', "Clerk", 0x90},
    {'A', "AsstSysop", 0xA0}, {'S', "Sysop", 0xB0},    {'H', "Hidden", 0xC0},
};

const AccessLevel* find_access_level(char letter) {
  for (const AccessLevel& level : kAccessLevels) {
    // Just the argument is raised, so a table letter must be a capital.
    if (level.letter == upper_ascii(letter)) {
      return &level;
    }
  }
  return nullptr;
}

const AccessLevel* access_level_of(uint8_t value) {
  for (const AccessLevel& level : kAccessLevels) {
    if (level.value == value) {
      return &level;
    }
  }
  return nullptr;
}
