/*
 * Compares two copies of a record in two complementary ways. One walks the table of owned fields
 * and gives the old and new text of those that differ, for the preview; the other masks out the
 * bits those fields hold and tells whether anything else differs. Both rest on the same two
 * tables, kOwnedFields and kFlagBits, so a field added there moves from one answer to the other.
 */
#include "areas/changes.h"

#include <cstdio>
#include <cstring>

#include "base/access_level.h"
#include "base/owned_fields.h"
#include "record/coding.h"

namespace {

std::string level(uint8_t value) {
  if (value == 0) {
    return "none";
  }
  if (const AccessLevel* found = access_level_of(value)) {
    return found->name;
  }
  // A value with no named level is shown in hex, so 10 gives "0x0A".
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

std::string flags(const uint8_t* r) {
  long bits = 0;
  for (size_t i = 0; i < kFlagCount; ++i) {
    if (decode_u8(r, kFlagBits[i].byte) & kFlagBits[i].mask) {
      // Bit i stands for row i of kFlagBits, not for the mask within the record.
      bits |= 1L << i;
    }
  }
  return flags_text(bits);
}

// The value of field `f` in record `r`, as the preview writes it.
std::string value_text(const OwnedField& f, const uint8_t* r) {
  switch (f.kind) {
    case ValueKind::kText:
    case ValueKind::kSwitch:
      return "\"" + std::string(decode_text(r, f.field)) + "\"";
    case ValueKind::kNumber:
      return signed_text(r, f.field);
    case ValueKind::kLevel:
      return level(decode_u8(r, f.field));
    case ValueKind::kFlags:
      return flags(r);
  }
  return "";
}

bool differs(const OwnedField& f, const uint8_t* a, const uint8_t* b) {
  if (f.kind == ValueKind::kFlags) {
    for (const FlagBit& bit : kFlagBits) {
      if ((a[bit.byte.offset] ^ b[bit.byte.offset]) & bit.mask) {
        return true;
      }
    }
    return false;
  }
  // The full width counts, including bytes after a text's NUL.
  return std::memcmp(a + f.field.offset, b + f.field.offset, f.field.width) !=
         0;
}

}  // namespace

std::vector<FieldChange> field_changes(const uint8_t* before,
                                       const uint8_t* after) {
  std::vector<FieldChange> changes;
  // Two passes put the text fields first, each group in table order.
  for (bool texts : {true, false}) {
    for (const OwnedField& f : kOwnedFields) {
      if (holds_text(f.kind) == texts && differs(f, before, after)) {
        changes.push_back(
            {f.preview, value_text(f, before), value_text(f, after)});
      }
    }
  }
  return changes;
}

bool others_differ(const uint8_t* a, const uint8_t* b) {
  // The bits the owned fields hold, byte by byte.
  uint8_t owned[kRecordSize] = {};
  for (const OwnedField& f : kOwnedFields) {
    if (f.kind != ValueKind::kFlags) {
      std::memset(owned + f.field.offset, 0xFF, f.field.width);
    }
  }
  for (const FlagBit& bit : kFlagBits) {
    owned[bit.byte.offset] |= bit.mask;
  }
  for (size_t i = 0; i < kRecordSize; ++i) {
    // With owned bits 0x05, a difference of 0x04 is masked away, while 0x06 leaves 0x02 and
    // returns true.
    if ((a[i] ^ b[i]) & ~owned[i]) {
      return true;
    }
  }
  return false;
}
