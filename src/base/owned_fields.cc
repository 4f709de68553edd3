/*
 * Finds the rows of option and flag letters, and works on flags held as bits numbered by those
 * rows.
 */
#include "base/owned_fields.h"

#include "base/text.h"

int owned_field_index(char letter) {
  for (size_t i = 0; i < std::size(kOwnedFields); ++i) {
    if (kOwnedFields[i].letter == lower_ascii(letter)) {
      return int(i);
    }
  }
  return -1;
}

int flag_index(char c) {
  for (size_t i = 0; i < kFlagCount; ++i) {
    if (upper_ascii(c) == kFlagBits[i].letter) {
      return int(i);
    }
  }
  return -1;
}

long settled_flags(long flags) {
  long settled = flags;
  for (size_t i = 0; i < kFlagCount; ++i) {
    // A yields_to of 0 matches no letter and gives -1.
    int winner = flag_index(kFlagBits[i].yields_to);
    // Tests the flags as given: P and V, 3, settle to 1.
    if (winner >= 0 && ((flags >> winner) & 1)) {
      settled &= ~(1L << i);
    }
  }
  return settled;
}

std::string flags_text(long flags) {
  std::string text;
  for (size_t i = 0; i < kFlagCount; ++i) {
    text += kFlagBits[i].letter;
    text += (flags >> i) & 1 ? '+' : '-';
    if (i + 1 < kFlagCount) {
      text += ' ';
    }
  }
  return text;
}
