#include "base/owned_fields.h"

#include "base/text.h"

const OwnedField kOwnedFields[kOwnedFieldCount] = {
    {'u', ValueKind::kText, Source::kDescription, kDescription, Rule::kWhenOpen,
     "Description (-u)", "Forced Desc. (-u)", 6, "description",
     {7, "DESCRIPTION", 0}},
    {'o', ValueKind::kText, Source::kValue, kOrigin, Rule::kWhenOpen,
     "Origin line (-o)", " Origin Line (-o)", 7, "origin", {0, "", 0}},
    {'q', ValueKind::kSwitch, Source::kTag, kQwkTag, Rule::kWhenOpen,
     "QWK tag (-q)", "     QWK Tag (-q)", 8, "QWK tag", {6, "QWK", -12}},
    {'x', ValueKind::kNumber, Source::kValue, kMaxMessages, Rule::kWhenOpen,
     "Maximum messages (-x)", "  Max. Msgs. (-x)", 1, "maximum messages",
     {4, "MSGS", 5}},
    {'e', ValueKind::kNumber, Source::kValue, kMaxAge, Rule::kWhenOpen,
     "Maximum age (-e)", "    Max. Age (-e)", 2, "maximum age", {5, "AGE", 5}},
    {'r', ValueKind::kLevel, Source::kValue, kReadLevel, Rule::kWhenOpen,
     "Read access (-r)", " Read Access (-r)", 3, "read level", {1, "R", 1}},
    {'w', ValueKind::kLevel, Source::kValue, kWriteLevel, Rule::kWhenOpen,
     "Write access (-w)", "Write Access (-w)", 4, "write level", {2, "W", 1}},
    {'g', ValueKind::kFlags, Source::kValue, kAreaAttributes, Rule::kAlways,
     "Flags (-g)", "       Flags (-g)", 9, "flags", {3, "FLAGS", -5}},
};

int owned_field_index(char letter) {
  for (size_t i = 0; i < kOwnedFieldCount; ++i) {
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
    int winner = flag_index(kFlagBits[i].yields_to);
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
